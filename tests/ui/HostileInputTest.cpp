// The screens under names and timing that a careless or hostile folder brings: special files,
// names that are not UTF-8 or hold control characters, a double click, option-like archive names,
// names at the file system's length limit, and a Create that runs again after a failure.
#include "ui/Wizard.h"

#include "base/Platform.h"
#include "bots/BotFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace fl;

namespace {

// Fixture for the hostile-input scenarios. Every scenario starts with freshGame, so game, players
// and model always point into the copy made by the latest call. SetUp only installs what all
// scenarios share.
class HostileInput : public test::Wizard {
protected:
    void SetUp() override
    {
        installBotTemplates();
        installArchiverStub();
    }

    // A fresh copy of the example game, with the model folder (and its template) under the name
    // given.
    void freshGame(const std::string& modelName = "walker")
    {
        // Final, Addimage and Mainform are closed and settled before their folders are removed.
        // The next scenario then reaches Addimage only through toImages, which checks open()
        // afterwards.
        screens.close("Final");
        screens.close("Addimage");
        screens.close("Mainform");
        settle();
        // Removing baseq3, cfgfiles and wzzip.args drops whatever the previous scenario wrote,
        // such as skins, icons and archiver records. skinFiles walks all of start.path(), so a
        // leftover .skin would break a later emptiness check.
        fs::remove_all(joinPath(start.path(), "baseq3"));
        fs::remove_all(joinPath(start.path(), "cfgfiles"));
        fs::remove(joinPath(start.path(), "wzzip.args"));
        game = installExampleGame();
        players = joinPath(game, "models", "players");
        // Only a name other than walker renames anything, and the folder and its cfgfiles template
        // are renamed together. For example, "w\xe4lker" gives players/w\xe4lker and
        // cfgfiles/w\xe4lker.cfg.
        if (modelName != "walker") {
            fs::rename(joinPath(players, "walker"), joinPath(players, modelName));
            fs::rename(joinPath(start.path(), "cfgfiles", "walker.cfg"),
                       joinPath(start.path(), "cfgfiles", modelName + ".cfg"));
        }
        model = joinPath(players, modelName);
        writeSettings(game);
        // Clearing the messages and the two state names means assertions on messages() and
        // ModelName see only this scenario's own actions.
        messages().clear();
        screens.state().ModelName.clear();
        screens.state().SkinName.clear();
    }

    // Model selection at the model folder, Next with the skin name.
    void toImages(const std::string& skin = "red")
    {
        // Callers check open() after this, because a refused skin name (as with 240 characters)
        // leaves Mainform open instead of moving to Addimage.
        screens.showMainform();
        control<ui::DirList>("Mainform", "Dir1")->setPath(model);
        control<QLineEdit>("Mainform", "Text1")->setText(QString::fromStdString(skin));
        click("Mainform", "Command1");
    }
    // Reads every entry by selecting each row in turn. The result keeps the list's own order, so
    // the expected vectors must match it, e.g. blue_body.jpg before BLUE_HEAD.JPG. Ending with an
    // empty name leaves nothing chosen for the caller.
    std::vector<std::string> listed(const char* screenName)
    {
        std::vector<std::string> names;
        auto* files = control<ui::FileList>(screenName, "File1");
        for (int i = 0; i < files->count(); ++i) {
            files->setCurrentRow(i);
            names.push_back(files->fileName());
        }
        files->setFileName("");
        return names;
    }
    void choose(const char* screenName, const std::string& file)
    {
        control<ui::FileList>(screenName, "File1")->setFileName(file);
    }
    void toFinal(const std::string& skin = "red")
    {
        toImages(skin);
        // One image per prompt, head then body. These are the two prompts that lead from Addimage
        // to Final.
        for (const char* image : {"red_head.tga", "red_body.tga"}) {
            choose("Addimage", image);
            click("Addimage", "Command1");
        }
    }
    std::vector<std::string> skinFiles() const
    {
        std::vector<std::string> found;
        // Walks the whole start folder rather than only the model folder, so a .skin written
        // anywhere counts.
        for (const auto& entry : fs::recursive_directory_iterator(start.path())) {
            if (entry.path().extension() == ".skin")
                found.push_back(entry.path().string());
        }
        return found;
    }

    std::string game;
    std::string players;
    std::string model;
};

using Message = ui::RecordedMessages::Message;

} // namespace

TEST_F(HostileInput, ScreensHoldAgainstHostileNamesFilesAndTiming)
{
    // Pairs the text shown by SCOPED_TRACE with the scenario's body. The scenarios run in the
    // order listed.
    struct Scenario {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Scenario> scenarios{
        {"special files are not offered, and Create does not wait on them",
         [&] {
             freshGame();
             // A FIFO, a link to /dev/zero and a dangling link all end in .tga, so an extension
             // filter alone would offer them. The expected list holds only the five regular files.
             ASSERT_EQ(::mkfifo(joinPath(model, "fifo.tga").c_str(), 0644), 0);
             fs::create_symlink("/dev/zero", joinPath(model, "zero.tga"));
             fs::create_symlink(joinPath(model, "gone.tga"), joinPath(model, "dangling.tga"));
             const std::vector<std::string> regular{"blue_body.jpg", "BLUE_HEAD.JPG", "red_body.tga", "red_head.tga",
                                                    "red_icon.tga"};
             toImages();
             ASSERT_EQ(open(), QStringList{"Addimage"});
             EXPECT_EQ(listed("Addimage"), regular);
             for (const char* image : {"red_head.tga", "red_body.tga"}) {
                 choose("Addimage", image);
                 click("Addimage", "Command1");
             }
             ASSERT_EQ(open(), QStringList{"Final"});
             const auto icons = listed("Final");
             EXPECT_EQ(icons, (std::vector<std::string>{"red_body.tga", "red_head.tga", "red_icon.tga"}));
             // If fifo.tga were listed, the list check has already failed, and pressing Create
             // with it chosen could block. Returning here keeps the test from hanging.
             if (std::find(icons.begin(), icons.end(), "fifo.tga") != icons.end())
                 return; // Create would wait on the FIFO for ever
             choose("Final", "fifo.tga");
             click("Final", "Command1");
             // fifo.tga is not in the list, so setting it should leave no icon chosen. Create is
             // then expected to stop with the No icon message.
             EXPECT_EQ(messages(), (std::vector<Message>{{"No icon", "You have not selected an icon file."}}));
         }},
        {"names that are not UTF-8 reach the files as the bytes they are",
         [&] {
             // Each of these three names holds a single byte above 0x7F, which alone is not valid
             // UTF-8. The files are written with these raw bytes.
             const std::string folder = "w\xe4lker";
             freshGame(folder);
             const std::string icon = "ic\xf6n.tga";
             const std::string pak = "m\xefne.pk3";
             start.write("baseq3/models/players/" + folder + "/" + icon, "icon bytes");
             start.write("baseq3/" + pak, "PK");
             toImages();
             // If Addimage does not open, the first message's text is printed to show why.
             ASSERT_EQ(open(), QStringList{"Addimage"}) << (messages().empty() ? "" : messages()[0].text);
             EXPECT_EQ(screens.state().ModelName, folder);
             for (const char* image : {"red_head.tga", "red_body.tga"}) {
                 choose("Addimage", image);
                 click("Addimage", "Command1");
             }
             ASSERT_EQ(open(), QStringList{"Final"});
             EXPECT_NE(test::slurp(joinPath(model, "head_red.skin")), "<missing>");
             choose("Final", icon);
             control<QRadioButton>("Final", "Option2")->setChecked(true);
             whenShown("pakchoice", [&](ui::Screen& p) {
                 test::child<ui::FileList>(p, "File1")->setFileName(pak);
                 test::press(p, "Command1");
             });
             click("Final", "Command1");
             EXPECT_TRUE(messages().empty());
             EXPECT_EQ(test::slurp(joinPath(model, "icon_red.tga")), "icon bytes");
             // The archiver stub records its folder and arguments. The pak name must arrive as the
             // same raw bytes it was written with.
             EXPECT_EQ(archiverRecord(), (std::vector<std::string>{game, "-arP", pak, "@zipfilelist"}));
             const std::string list = test::slurp(joinPath(game, "zipfilelist"));
             // The zip list uses backslashes and CRLF line ends. The folder's raw byte must appear
             // unchanged in the red_head.tga path.
             EXPECT_NE(list.find("models\\players\\" + folder + "\\red_head.tga\r\n"), std::string::npos) << list;
         }},
        {"image names the game cannot read in a .skin line are refused",
         [&] {
             freshGame();
             const std::string refusal = " in a .skin file. Rename the image: use only letters, digits and punctuation "
                                         "of plain ASCII, without blanks, commas, quotes or control characters.";
             // Eight names, one for each kind the refusal text names: a non-ASCII byte, a newline,
             // a carriage return, a tab, DEL, a blank, a comma and a double quote.
             for (const std::string name : {"r\xf6t.tga", "a\nb.tga", "a\rb.tga", "tab\t.tga", "del\x7f.tga", "a b.tga",
                                            "a,b.tga", "a\"b.tga"}) {
                 // freshGame is not called between names, so the earlier bad files stay in walker
                 // while only the newly written name is chosen.
                 start.write("baseq3/models/players/walker/" + name, "image");
                 messages().clear();
                 toImages();
                 ASSERT_EQ(open(), QStringList{"Addimage"});
                 choose("Addimage", name);
                 // The bad name is refused and the prompt stays at the first image. red_body.tga
                 // then fills ImageFile[0], and exactly one message must come from the two clicks.
                 click("Addimage", "Command1");
                 choose("Addimage", "red_body.tga");
                 click("Addimage", "Command1");
                 ASSERT_EQ(messages().size(), 1u) << name;
                 EXPECT_EQ(messages()[0].title, "Invalid file name") << name;
                 // The name goes through QString::fromStdString and back, so the expected text
                 // holds that conversion of the bytes, not the raw bytes.
                 EXPECT_EQ(messages()[0].text, "The game cannot read the image file name "
                                                   + QString::fromStdString(name).toStdString() + refusal);
                 EXPECT_EQ(screens.state().ImageFile[0], "red_body.tga") << "the prompt stays at image 1";
                 EXPECT_TRUE(skinFiles().empty()) << name;
                 screens.close("Addimage");
                 screens.close("Final");
                 settle();
             }
         }},
        {"a double click on Next takes one image for one prompt",
         [&] {
             freshGame();
             toImages();
             choose("Addimage", "red_head.tga");
             auto* next = control<QPushButton>("Addimage", "Command1");
             // The second click comes before settle, while the first is still pending. Only one
             // image may be taken: ImageIndex 1 and "File 2 of 2".
             next->click();
             next->click();
             settle();
             EXPECT_EQ(open(), QStringList{"Addimage"});
             EXPECT_EQ(screens.state().ImageIndex, 1);
             EXPECT_TRUE(control<QLabel>("Addimage", "Label1")->text().endsWith("(File  2 of  2)."));
             // Only one of the two images was taken, so no .skin may exist yet.
             EXPECT_TRUE(skinFiles().empty());
         }},
        {"an archive name that starts with - cannot be taken for options",
         [&] {
             freshGame();
             start.write("baseq3/-mine.pk3", "PK");
             toFinal();
             choose("Final", "red_icon.tga");
             control<QRadioButton>("Final", "Option2")->setChecked(true);
             whenShown("pakchoice", [](ui::Screen& p) {
                 test::child<ui::FileList>(p, "File1")->setFileName("-mine.pk3");
                 test::press(p, "Command1");
             });
             click("Final", "Command1");
             // The leading "./" keeps the archiver from reading the name as an option.
             EXPECT_EQ(archiverRecord(), (std::vector<std::string>{game, "-arP", "./-mine.pk3", "@zipfilelist"}));
         }},
        {"the longest skin name the game takes goes all the way; a longer one is refused before any file",
         [&] {
             freshGame();
             // models/players/walker/upper_<skin>.skin within the engine's 63 characters.
             const std::string longest(30, 's');
             toFinal(longest);
             EXPECT_EQ(messages(), std::vector<Message>{});
             EXPECT_EQ(open(), QStringList{"Final"});
             EXPECT_NE(test::slurp(joinPath(model, "upper_" + longest + ".skin")), "<missing>");

             freshGame();
             const std::string tooLong(240, 's');
             toImages(tooLong);
             ASSERT_EQ(messages().size(), 1u);
             EXPECT_EQ(messages()[0].title, "Invalid name");
             EXPECT_EQ(open(), QStringList{"Mainform"});
             // The 240-character name is refused at Mainform with "Invalid name", and no .skin
             // carrying it is written.
             EXPECT_EQ(test::slurp(joinPath(model, "upper_" + tooLong + ".skin")), "<missing>");
         }},
        {"Create after a failure writes the bot values chosen then",
         [&] {
             freshGame();
             toFinal();
             choose("Final", "red_icon.tga");
             control<QCheckBox>("Final", "Check1")->click();
             // While this file exists, the first Create is expected to end with exactly one
             // message. It is removed before the retry.
             const std::string blocker = start.make("baseq3/models/players/walker/readme_red.txt");
             // Registers a handler for the next bot screen. It sets Slider1 to Slider7 to one
             // position and presses Command1.
             const auto slideAll = [&](int position) {
                 whenShown("bot", [position](ui::Screen& bot) {
                     for (int i = 1; i <= 7; ++i)
                         test::child<QSlider>(bot, ("Slider" + std::to_string(i)).c_str())->setValue(position);
                     test::press(bot, "Command1");
                 });
             };
             slideAll(0);
             click("Final", "Command1");
             ASSERT_EQ(messages().size(), 1u);
             fs::remove(blocker);
             slideAll(10);
             click("Final", "Command1");
             // The message count stays at 1, so the retry adds no message. The expected lines are
             // those for position 10, not the 0 chosen before the failure.
             EXPECT_EQ(messages().size(), 1u);
             std::string expected;
             for (const auto& line :
                  characteristicFileLines("red", "male", {"1.0", "1.0", "1.0", "5.0", "1.0", "1.0", "1.0"}))
                 expected += line + "\r\n";
             EXPECT_EQ(test::slurp(joinPath(game, "botfiles", "bots", "red_c.c")), expected);
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        // A screen that is not where it should be ends this scenario only.
        try {
            scenario.run();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}
