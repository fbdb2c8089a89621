#include "ui/Wizard.h"

#include "base/Platform.h"
#include "app/StartUp.h"
#include "ui/Mainform.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace fl;

namespace {

using Message = ui::RecordedMessages::Message;

class ModelSelection : public test::Wizard {
protected:
    void SetUp() override
    {
        game = installExampleGame();
        players = joinPath(game, "models", "players");
        writeSettings(game);
    }

    void openMainform()
    {
        screens.showMainform();
        ASSERT_EQ(open(), QStringList{"Mainform"});
    }
    ui::DirList* dir() { return control<ui::DirList>("Mainform", "Dir1"); }
    QLabel* selected() { return control<QLabel>("Mainform", "selectedmodel"); }
    QLineEdit* name() { return control<QLineEdit>("Mainform", "Text1"); }
    void next(const std::string& skin)
    {
        name()->setText(QString::fromStdString(skin));
        click("Mainform", "Command1");
    }

    std::string game;
    std::string players;
};

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

} // namespace

TEST_F(ModelSelection, FirstOpeningShowsThePlayerFolderWithNoModelInRed)
{
    openMainform();
    EXPECT_EQ(screen("Mainform")->windowTitle(), "Quake 3 Arena Fennerlode - Model selection");
    EXPECT_EQ(dir()->path(), players);
    EXPECT_EQ(selected()->text(), "None Selected");
    EXPECT_EQ(test::textColour(selected()), kRed);
    EXPECT_EQ(screens.state().ModelName, "None Selected");
    EXPECT_EQ(name()->text(), "");
}

TEST_F(ModelSelection, DeriveModelNameFollowsTheOpenFolder)
{
    start.make("baseq3/models/players/walker/sub");
    // Another branch, longer than the player folder and without "players" in its path.
    const std::string branch = start.make("other/a-folder-whose-path-is-longer-than-the-model-folders");
    openMainform();

    struct Row {
        std::string folder;
        std::string model;
        QString caption;
        QColor colour;
    };
    const std::string tail = branch.substr(branch.size() - (branch.size() - players.size() - 1));
    const std::vector<Row> rows{
        {joinPath(players, "walker"), "walker", "walker", kBlack},
        {players, "None Selected", "None Selected", kRed},
        {joinPath(players, "walker"), "walker", "walker", kBlack},
        // Above the player folder: no "players" in the path, so the caption stays.
        {joinPath(game, "models"), "None Selected", "walker", kRed},
        {joinPath(players, "walker", "sub"), "walker/sub", "walker/sub", kBlack},
        {branch, tail, "walker/sub", kBlack},
    };
    for (const Row& row : rows) {
        dir()->setPath(row.folder);
        EXPECT_EQ(screens.state().ModelName, row.model) << row.folder;
        EXPECT_EQ(selected()->text(), row.caption) << row.folder;
        EXPECT_EQ(test::textColour(selected()), row.colour) << row.folder;
    }
}

TEST_F(ModelSelection, NextChecksTemplateThenNameThenModelInThatOrder)
{
    start.make("baseq3/models/players/untemplated");
    start.make("baseq3/models/players/walker/sub");
    const std::string branch = start.make("other/a-folder-whose-path-is-longer-than-the-model-folders");
    openMainform();

    struct Case {
        std::string folder;
        std::string skin;
        std::vector<Message> shown;
    };
    const std::vector<Case> cases{
        // The missing template wins over the empty name.
        // No template can be made from a folder without a model's files, nor from a folder in a model.
        {joinPath(players, "untemplated"), "",
         {{"Model config file not found",
           "Error encountered while trying to open cfgfiles/untemplated.cfg\n\nNo template could be made from the "
           "model's files: no default skins and no head.md3, upper.md3, lower.md3 (not a player model)"}}},
        {joinPath(players, "walker", "sub"), "red",
         {{"Model config file not found",
           "Error encountered while trying to open cfgfiles/walker/sub.cfg\n\nNo template could be made from the "
           "model's files: it is a folder inside a model, not a model (walker/sub)"}}},
        {joinPath(players, "walker"), "", {{"No name", "Please type a name for your skin "}}},
        {players, "red", {{"No model", "Please select a model "}}},
        {joinPath(game, "models"), "red", {{"No model", "Please select a model "}}},
        {branch, "red", {}},
    };
    for (const Case& c : cases) {
        messages().clear();
        dir()->setPath(c.folder);
        next(c.skin);
        EXPECT_EQ(messages(), c.shown) << c.folder;
        EXPECT_EQ(open(), QStringList{"Mainform"}) << c.folder;
    }
}

TEST_F(ModelSelection, SkinNamesThatWouldChangeAPathAreRefused)
{
    openMainform();
    dir()->setPath(joinPath(players, "walker"));
    for (const std::string& bad : std::vector<std::string>{"a/b", "..\\x", "c:", "a*", "a?", "say \"hi\"", "<a", "b>", "a|b", "tab\tname",
                                  std::string("nl\nx"), std::string("del\x7f")}) {
        messages().clear();
        next(bad);
        EXPECT_EQ(messages(), (std::vector<Message>{{"Invalid name", "The skin name cannot contain \\ / : * ? \" < > | or control characters."}}))
            << bad;
        EXPECT_EQ(screens.state().SkinName, bad);
        EXPECT_EQ(open(), QStringList{"Mainform"});
    }
}

TEST_F(ModelSelection, ABlankNameIsAcceptedAndEnterInTheNameBoxClicksNext)
{
    openMainform();
    dir()->setPath(joinPath(players, "walker"));
    name()->setText(" ");
    QTest::keyClick(name(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(open(), QStringList{"Mainform"}) << "Escape does nothing here";
    QTest::keyClick(name(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Addimage"});
    EXPECT_EQ(screens.state().SkinName, " ");
    EXPECT_EQ(screens.state().ModelCfgPath, "cfgfiles/walker.cfg");
}

TEST_F(ModelSelection, RerunSetupAndCancel)
{
    openMainform();
    click("Mainform", "runsetup");
    EXPECT_EQ(open(), QStringList{"Setup"});
    click("Setup", "Command2");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    click("Mainform", "Command2");
    EXPECT_TRUE(open().isEmpty());
    EXPECT_TRUE(ended);
}

TEST_F(ModelSelection, AModelThatIsNotThereOpensThePlayerFolder)
{
    for (const char* model : {"None Selected", "gone", "other/tail"}) {
        screens.state().ModelName = model;
        openMainform();
        EXPECT_EQ(dir()->path(), players) << model;
        EXPECT_EQ(screens.state().ModelName, "None Selected");
        click("Mainform", "Command2");
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(ModelSelection, AnOpeningThatCannotShowTheModelsHandsOverToSetup)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::size_t messages; // Setup does not repeat what model selection has shown
    };
    const std::vector<Case> cases{
        {"no settings file", [&] { std::filesystem::remove(joinPath(start.path(), "vanto.cfg")); }, 1},
        {"fewer than five values", [&] { start.write("vanto.cfg", "\"" + game + "\"\r\n"); }, 1},
        {"no player models", [&] { writeSettings(start.path()); }, 1},
    };
    for (const Case& c : cases) {
        writeSettings(game);
        c.breakIt();
        messages().clear();
        screens.showMainform();
        settle();
        ASSERT_EQ(messages().size(), c.messages) << c.what;
        for (const auto& message : messages())
            EXPECT_EQ(message.title, "File error") << c.what;
        EXPECT_EQ(open(), QStringList{"Setup"}) << c.what;
        EXPECT_FALSE(ended) << c.what;
        // The window's close box ends the program from any screen.
        screen("Setup")->close();
        settle();
        EXPECT_TRUE(ended) << c.what;
        ended = false;
    }
}

TEST_F(ModelSelection, AStartThatCannotShowTheModelsShowsOneFileErrorThenSetup)
{
    // The messages run an event loop as real boxes do: the failed model selection may be
    // discarded while one shows, and nothing may touch it afterwards (ASan checks).
    recorded->modal = true;
    const std::vector<std::pair<const char*, std::string>> cases{
        {"game folder gone", "\"" + joinPath(start.path(), "gone") + "\",\"" + start.path() + "\",\"Ann\",\"a\",\"w\"\r\n"},
        {"fewer than five values", "\"" + game + "\"\r\n"},
        {"garbage", std::string("\x7f" "ELF\0\xff\xfe,,\"\n\r\x01", 13)},
    };
    for (const auto& [what, settings] : cases) {
        start.write("vanto.cfg", settings);
        messages().clear();
        StartUp(screens.state(), screens);
        settle();
        ASSERT_EQ(messages().size(), 1u) << what;
        EXPECT_EQ(messages()[0].title, "File error") << what;
        EXPECT_EQ(open(), QStringList{"Setup"}) << what;
        EXPECT_TRUE(screen("Setup")->isVisible()) << what;
        EXPECT_FALSE(ended) << what;
        screen("Setup")->close();
        settle();
        ended = false;
    }
}

TEST_F(ModelSelection, BackFromImageSelectionKeepsModelAndSkinName)
{
    openMainform();
    dir()->setPath(joinPath(players, "walker"));
    next("red");
    ASSERT_EQ(open(), QStringList{"Addimage"});
    click("Addimage", "Command2");
    ASSERT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(dir()->path(), joinPath(players, "walker"));
    EXPECT_EQ(selected()->text(), "walker");
    EXPECT_EQ(name()->text(), "red");
}
