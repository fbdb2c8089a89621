#include "ui/Wizard.h"

#include "base/Platform.h"

#include <QLabel>
#include <QLineEdit>

#include <filesystem>

using namespace fl;

namespace {

class ImageSelection : public test::Wizard {
protected:
    void SetUp() override
    {
        game = installExampleGame();
        model = joinPath(game, "models", "players", "walker");
        writeSettings(game);
    }

    // Opens model selection at walker and goes on with the skin name.
    void nextFromMainform(const std::string& skin)
    {
        screens.state().ModelName = "walker";
        screens.showMainform();
        control<QLineEdit>("Mainform", "Text1")->setText(QString::fromStdString(skin));
        click("Mainform", "Command1");
    }
    void openAddimage(const std::string& skin = "red")
    {
        nextFromMainform(skin);
        ASSERT_EQ(open(), QStringList{"Addimage"});
    }
    ui::FileList* files() { return control<ui::FileList>("Addimage", "File1"); }
    QString prompt() { return control<QLabel>("Addimage", "Label1")->text(); }
    void choose(const char* file)
    {
        files()->setFileName(file);
        click("Addimage", "Command1");
    }

    std::string game;
    std::string model;
};

} // namespace

TEST_F(ImageSelection, ListsTheModelsImagesInAnyLetterCase)
{
    start.write("baseq3/models/players/walker/notes.txt", "");
    start.write("baseq3/models/players/walker/.hidden.tga", "");
    openAddimage();
    EXPECT_EQ(screen("Addimage")->windowTitle(), "Select image files");
    QStringList names;
    for (int i = 0; i < files()->count(); ++i)
        names << files()->item(i)->text();
    EXPECT_EQ(names, (QStringList{"blue_body.jpg", "BLUE_HEAD.JPG", "red_body.tga", "red_head.tga", "red_icon.tga"}));
    EXPECT_EQ(files()->fileName(), "");
}

TEST_F(ImageSelection, PromptsAsTheWorkedExampleAndWritesTheSkinFilesAfterTheLastImage)
{
    openAddimage();
    EXPECT_EQ(prompt(), "This model requires 2 image files. Please select the image file for the walker models head "
                        "(File  1 of  2).");

    // Next without a selection does nothing.
    click("Addimage", "Command1");
    EXPECT_EQ(screens.state().ImageIndex, 0);
    EXPECT_EQ(prompt().left(19), "This model requires");
    EXPECT_TRUE(messages().empty());

    choose("red_head.tga");
    EXPECT_EQ(prompt(), "This model requires 2 image files. Please select the image file for the walker models body "
                        "and legs(File  2 of  2).");
    EXPECT_EQ(files()->fileName(), "") << "each prompt starts without a choice";
    choose("red_body.tga");

    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_EQ(screen("Final")->windowTitle(), "Skin creation complete");
    EXPECT_EQ(screens.state().ImageFile[0], "red_head.tga");
    EXPECT_EQ(screens.state().ImageFile[1], "red_body.tga");
    for (const char* skin : {"head_red.skin", "upper_red.skin", "lower_red.skin"})
        EXPECT_NE(test::slurp(joinPath(model, skin)), "<missing>") << skin;
    EXPECT_NE(test::slurp(joinPath(model, "head_red.skin")).find("models/players/walker/red_head.tga"),
              std::string::npos);
}

TEST_F(ImageSelection, ATemplateWithOneImageLineUsesTheSingleForm)
{
    start.write("cfgfiles/walker.cfg", ":hdhead\r\n#h1head\r\n\r\nhdh1headmesh,models/players/walker/\r\n");
    openAddimage();
    EXPECT_EQ(prompt(), "Please select the image file for the walker models head");
    choose("BLUE_HEAD.JPG");
    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_NE(test::slurp(joinPath(model, "head_red.skin")), "<missing>");
}

TEST_F(ImageSelection, BackReturnsToModelSelectionWithModelAndSkinNameKept)
{
    openAddimage("blue");
    choose("BLUE_HEAD.JPG");
    click("Addimage", "Command2");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(screens.state().ModelName, "walker");
    EXPECT_EQ(screens.state().SkinName, "blue");
    EXPECT_EQ(control<QLineEdit>("Mainform", "Text1")->text(), "blue");
    EXPECT_EQ(test::slurp(joinPath(model, "head_blue.skin")), "<missing>");
}

TEST_F(ImageSelection, ARefusedTemplateIsShownAndModelSelectionReturns)
{
    std::string lines = ":hdhead\r\n";
    for (int i = 0; i < 17; ++i)
        lines += "#h1head\r\n";
    start.write("cfgfiles/walker.cfg", lines);
    nextFromMainform("red");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_EQ(messages()[0].text, "The model template cfgfiles/walker.cfg has more than 16 image lines.");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_FALSE(ended);
}

TEST_F(ImageSelection, ATemplateWhosePartsCannotBeFileNamesIsRefusedAndNothingIsWritten)
{
    const auto skinFiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(start.path())) {
            if (entry.path().extension() == ".skin")
                found.push_back(entry.path().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto before = skinFiles();
    const std::string partRefusal = "The model template cfgfiles/walker.cfg has a part name that is not a plain file name: ";
    struct Case {
        std::string partLines;
        std::string message;
    };
    const std::vector<Case> cases{
        {":hd../../../../elsewhere/pwn\r\n", partRefusal + "\"../../../../elsewhere/pwn\"."},
        {":hdsub/head\r\n", partRefusal + "\"sub/head\"."},
        {":hdsub\\head\r\n", partRefusal + "\"sub\\head\"."},
        {":hd..\r\n", partRefusal + "\"..\"."},
        {std::string(":hdhe\0ad\r\n", 10), partRefusal + "\"he?ad\"."},
        {":hdhe\tad\r\n", partRefusal + "\"he?ad\"."},
        {":hdhe\x1b" "ad\r\n", partRefusal + "\"he?ad\"."},
        // A good part after a bad one changes nothing.
        {":upupper\r\n:hd/etc/head\r\n", partRefusal + "\"/etc/head\"."},
        {"", "The model template cfgfiles/walker.cfg has no part lines (lines starting with \":\")."},
    };
    for (const Case& c : cases) {
        start.write("cfgfiles/walker.cfg", c.partLines + "#h1head\r\nhdh1headmesh,x/\r\nuph1torso,x/\r\n");
        messages().clear();
        nextFromMainform("red");
        if (screen("Addimage")) {
            ADD_FAILURE() << "template taken: " << c.message;
            choose("red_head.tga");
            screens.close("Final");
            settle();
        }
        ASSERT_EQ(messages().size(), 1u) << c.message;
        EXPECT_EQ(messages()[0].title, "File error");
        EXPECT_EQ(messages()[0].text, c.message);
        EXPECT_EQ(open(), QStringList{"Mainform"});
        EXPECT_EQ(skinFiles(), before) << c.message;
        screens.close("Mainform");
        settle();
    }
}

TEST_F(ImageSelection, AFailedWriteIsReportedAndNextTriesAgain)
{
    openAddimage();
    choose("red_head.tga");
    // A folder where a .skin file should go makes the write fail.
    start.make("baseq3/models/players/walker/upper_red.skin");
    choose("red_body.tga");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_EQ(open(), QStringList{"Addimage"});
    EXPECT_EQ(screens.state().ImageIndex, 1);

    std::filesystem::remove(joinPath(model, "upper_red.skin"));
    click("Addimage", "Command1");
    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_NE(test::slurp(joinPath(model, "upper_red.skin")), "<missing>");
}
