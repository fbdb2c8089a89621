/*
 * Drives the wizard's Finish screen through its real widgets and checks what its Create button
 * leaves behind. The Finish fixture installs an example game for each test, and openFinal walks
 * Mainform and Addimage with model walker and skin red until Final is the only open screen. Tests
 * then tick boxes and options and register handlers with whenShown for the screens Create opens
 * along the way (bot, Describe, pakchoice, Summary). Each handler has to be registered before
 * create() is called. After that, tests inspect the files written in the model, bot and game
 * folders, the recorded messages and summaries, and the arguments the archiver was started with.
 */
#include "ui/Wizard.h"

#include "base/Platform.h"
#include "bots/BotFiles.h"
#include "check/CheckFixture.h"
#include "game/GameFileSystem.h"
#include "game/Zips.h"
#include "ui/Preview.h"
#include "ui/Summary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using namespace fl;

namespace {

// Expected text of the message shown when adding to an existing PK3 ends without an archive,
// whether the chooser was confirmed with nothing selected or was cancelled.
const char* const kNoPk3Text = "No PK3 file was chosen, so the skin was not added to an archive.";

// Fixture for the Finish screen: screens, start, messages, whenShown, open and click are used from
// test::Wizard, and the helpers here name the Final controls and the files Create writes.
class Finish : public test::Wizard {
protected:
    // Every test gets a fresh game folder. model and bots are paths inside it, computed once here
    // and used by the helpers below.
    void SetUp() override
    {
        game = installExampleGame();
        model = joinPath(game, "models", "players", "walker");
        bots = joinPath(game, "botfiles", "bots");
        installBotTemplates();
        // The archiver must be present before any Create that packs; the failure test deletes it
        // and calls this again to restore it.
        installArchiverStub();
        writeSettings(game);
    }

    // Model walker, skin red, both images: the Finish screen opens.
    void openFinal()
    {
        // ModelName is written straight into the shared state before showMainform, so Mainform
        // opens with walker chosen and the directory list needs no clicks.
        screens.state().ModelName = "walker";
        screens.showMainform();
        control<QLineEdit>("Mainform", "Text1")->setText("red");
        click("Mainform", "Command1");
        // Two Addimage rounds, head then body; after the second entry the wizard moves on to
        // Final, as the assertion below requires.
        for (const char* image : {"red_head.tga", "red_body.tga"}) {
            control<ui::FileList>("Addimage", "File1")->setFileName(image);
            click("Addimage", "Command1");
        }
        // An ASSERT inside this void helper only returns from the helper; the calling test keeps
        // running after a failure here.
        ASSERT_EQ(open(), QStringList{"Final"});
    }
    // Tests tick Check1 ("Create a bot") with click(), which emits clicked as well as toggled;
    // setChecked, used for the other boxes, emits only toggled.
    QCheckBox* check(const char* name) { return control<QCheckBox>("Final", name); }
    // Checking one radio button of the group unchecks the others, so each call replaces any
    // earlier packing choice.
    void option(const char* name) { control<QRadioButton>("Final", name)->setChecked(true); }
    // red_icon.tga is one of the example model's TGA files; passing an empty name clears the pick,
    // as the icon tests do to empty the findings.
    void chooseIcon(const char* file = "red_icon.tga") { control<ui::FileList>("Final", "File1")->setFileName(file); }
    void create() { click("Final", "Command1"); }

    // The readme is readme_<skin>.txt in the model folder; slurp yields "<missing>" when the file
    // was never written, which several tests compare against.
    std::string readme() const { return test::slurp(joinPath(model, "readme_red.txt")); }
    std::vector<std::string> readmeLines() const { return splitLines(readme()); }
    // zipfilelist sits in the game folder and is the list handed to the archiver as @zipfilelist.
    std::string zipList() const { return test::slurp(joinPath(game, "zipfilelist")); }
    // Only the bots folder is tested, so tests remove the whole botfiles folder between cases to
    // get a fair answer.
    bool botFilesExist() const { return fs::exists(bots); }

    std::string game;
    std::string model;
    std::string bots;
};

} // namespace

TEST_F(Finish, OpensAskingForTheIconAmongTheModelsTgaFiles)
{
    // A description left in the shared state beforehand must be cleared when Final opens (checked
    // at the end).
    screens.state().Description = "left from the last skin";
    openFinal();
    ui::Screen* final = screen("Final");
    EXPECT_EQ(final->windowTitle(), "Skin creation complete");
    EXPECT_EQ(control<QLabel>("Final", "Label1")->text(),
              "The .skin files have been created.  Please select the file you wish to use as your 64X64 TGA icon "
              "file from the list below:");
    ui::FileList* files = control<ui::FileList>("Final", "File1");
    QStringList names;
    for (int i = 0; i < files->count(); ++i)
        names << files->item(i)->text();
    // The list offers only the model folder's .tga files in this order: the two images entered
    // plus red_icon.tga.
    EXPECT_EQ(names, (QStringList{"red_body.tga", "red_head.tga", "red_icon.tga"}));
    EXPECT_EQ(files->fileName(), "");
    // A fresh Finish screen starts with every box and packing option off and no icon chosen.
    for (const char* name : {"Check1", "Check2", "Check3", "Check4"})
        EXPECT_FALSE(check(name)->isChecked()) << name;
    for (const char* name : {"Option1", "Option2", "Option3"})
        EXPECT_FALSE(control<QRadioButton>("Final", name)->isChecked()) << name;
    EXPECT_EQ(screens.state().Description, "");

    // A checked "Create a bot" checks "Generate Readme"; unchecking it leaves the readme checked.
    check("Check1")->click();
    EXPECT_TRUE(check("Check2")->isChecked());
    check("Check1")->click();
    EXPECT_TRUE(check("Check2")->isChecked());

    // Command2 goes back one step to Addimage.
    click("Final", "Command2");
    EXPECT_EQ(open(), QStringList{"Addimage"});
}

TEST_F(Finish, CreateWithoutAnIconAsksForOneThenRunsWholeOnceOneIsChosen)
{
    openFinal();
    check("Check1")->click();
    // Unticked without a click; the failed Create must tick it again because a bot is still
    // chosen.
    check("Check2")->setChecked(false);
    create();
    // The missing icon is reported before any step runs: no icon copy and no bot files follow.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], (ui::RecordedMessages::Message{"No icon", "You have not selected an icon file."}));
    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_TRUE(check("Check2")->isChecked()) << "the bot's readme stays forced";
    EXPECT_FALSE(fs::exists(joinPath(model, "icon_red.tga")));
    EXPECT_FALSE(botFilesExist());

    chooseIcon();
    // The bot screen opens during Create, so its handler, which accepts it, is registered first.
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
    create();
    // Still one message: the second Create, now with an icon, raised none.
    EXPECT_EQ(messages().size(), 1u);
    // The chosen icon is copied byte for byte to icon_<skin>.tga next to it.
    EXPECT_EQ(test::slurp(joinPath(model, "icon_red.tga")), test::slurp(joinPath(model, "red_icon.tga")));
    EXPECT_TRUE(fs::exists(joinPath(bots, "red_c.c")));
    // 23 lines is the readme with its bot section, written because choosing a bot forces the
    // readme on.
    EXPECT_EQ(readmeLines().size(), 23u);
    // Check3 ("Create another skin") is off, so no screen stays open and the run ends.
    EXPECT_TRUE(open().isEmpty());
    EXPECT_TRUE(ended) << "without \"Create another skin\" the program ends";
}

TEST_F(Finish, APickedIconShowsItsSizeAndWhatTheGameMakesOfIt)
{
    // tgaBytes takes image type, bits per pixel, width and height, as the expected texts show;
    // each file is written into the model folder before Final lists it.
    const struct {
        const char* file;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"square.tga", test::tgaBytes(2, 32, 64, 64), "64x64 TGA, read by the game"},
        {"large.tga", test::tgaBytes(10, 24, 128, 128), "128x128 TGA, read by the game"},
        {"tiny.tga", test::tgaBytes(2, 24, 10, 10),
         "10x10 TGA, read by the game, but the size 10x10 is not a "
         "power of two: the engine resamples it to 8x8 and it looks blurred \u2014 scale it to powers of two "
         "(64, 128, 256, 512 ...) yourself; the icon is 10x10, smaller than the 64x64 the menu draws: it looks "
         "blurred \u2014 make it 64x64 (or 128x128)"},
        {"broken.tga", "this is no picture\n",
         "Not a TGA the game reads: the file holds no picture the engine "
         "reads, not the TGA its name says: the engine cannot read it \u2014 save the picture as a real TGA file"},
        {"mapped.tga", test::tgaBytes(1, 8, 64, 64, false, 1),
         "Not a TGA the game reads: the engine refuses this "
         "TGA (only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported; this one is type 1): the level stops "
         "loading \u2014 save it as an uncompressed or RLE true-colour TGA of "
         "24 or 32 bits"},
    };
    // Files are written before openFinal so the icon list holds them when Final opens.
    for (const auto& c : cases)
        start.write(std::string("baseq3/models/players/walker/") + c.file, c.bytes);
    openFinal();
    QLabel* shown = control<QLabel>("Final", "Label3");
    EXPECT_EQ(shown->text(), "") << "nothing is picked yet";
    for (const auto& c : cases) {
        chooseIcon(c.file);
        EXPECT_EQ(shown->text().toStdString(), c.shown) << c.file;
        // heightForWidth at the label's current width is the height its wrapped text needs; more
        // than the label's height means part of the findings is cut off.
        EXPECT_LE(shown->heightForWidth(shown->width()), shown->height()) << c.file << " is clipped";
    }
    // Clearing the pick empties the findings again rather than keeping the last text.
    chooseIcon("");
    EXPECT_EQ(shown->text(), "");
}

// An icon larger than the game's own icon of the model draws no better and costs the PK3 bytes.
TEST_F(Finish, AnIconLargerThanTheModelsOwnIconSaysWhatItCosts)
{
    // The model's own icon_default.tga, 64x64, is the size the findings compare a chosen icon
    // against; red_icon.tga at 64x64 draws no remark.
    start.write("baseq3/models/players/walker/icon_default.tga", test::tgaBytes(2, 24, 64, 64));
    start.write("baseq3/models/players/walker/big.tga", test::tgaBytes(2, 24, 512, 512));
    start.write("baseq3/models/players/walker/tall.tga", test::tgaBytes(2, 32, 64, 128));
    openFinal();
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {
        {"big.tga", "512x512 TGA, read by the game, but the icon is 512x512, larger than the game's own walker icon "
                    "(64x64): it adds 992 KB to the PK3, where the game's needs 16 KB, and the menus draw it no "
                    "larger \u2014 scale it to 64x64"},
        {"tall.tga", "64x128 TGA, read by the game, but the icon is 64x128, not square: the menu squeezes it into a "
                     "square \u2014 make it 64x64 (or 128x128); the icon is 64x128, larger than the game's own walker "
                     "icon (64x64): it adds 39 KB to the PK3, where the game's needs 16 KB, and the menus draw it no "
                     "larger \u2014 scale it to 64x64"},
        {"red_icon.tga", "64x64 TGA, read by the game"},
    };
    QLabel* shown = control<QLabel>("Final", "Label3");
    // tall.tga draws two remarks joined by "; ": not square, then larger than the game's icon.
    for (const auto& c : cases) {
        chooseIcon(c.file);
        EXPECT_EQ(shown->text().toStdString(), c.shown) << c.file;
        EXPECT_LE(shown->heightForWidth(shown->width()), shown->height()) << c.file << " is clipped";
    }
}

// How the bot screen closes decides whether the bot is in the readme and the list.
TEST_F(Finish, TheBotScreensOutcomeReachesReadmeAndList)
{
    struct Case {
        const char* how;
        std::function<void(ui::Screen&)> act;
        bool botFiles;
        bool botInReadmeAndList;
    };
    // The three ways the bot screen can close; the flags give bot files written and bot present in
    // readme and archive list.
    const Case cases[] = {
        {"accepted", [](ui::Screen& bot) { test::press(bot, "Command1"); }, true, true},
        {"cancelled", [](ui::Screen& bot) { test::press(bot, "Command2"); }, false, false},
        // Closed by the window system: neither routine runs, "Create a bot" stays checked.
        {"closed", [](ui::Screen& bot) { bot.close(); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Both the bot files and the archiver's record are removed, so each case sees only what
        // its own Create produced.
        fs::remove_all(joinPath(game, "botfiles"));
        fs::remove(joinPath(start.path(), "wzzip.args"));
        openFinal();
        chooseIcon();
        // Create a bot forces the readme, Check3 returns to Mainform afterwards, and Option1 packs
        // a new skin_red.pk3.
        check("Check1")->click();
        check("Check3")->setChecked(true);
        option("Option1");
        whenShown("bot", c.act);
        create();
        EXPECT_EQ(open(), QStringList{"Mainform"});
        EXPECT_EQ(botFilesExist(), c.botFiles);
        const auto lines = readmeLines();
        // The readme is forced by the bot choice in all three cases; only the bot section (23
        // against 10 lines) depends on the outcome.
        ASSERT_EQ(lines.size(), c.botInReadmeAndList ? 23u : 10u) << "the forced readme is written either way";
        const auto list = splitLines(zipList());
        ASSERT_FALSE(list.empty());
        // When the bot is included, its _w.c file heads the archive list.
        EXPECT_EQ(list.front() == "botfiles\\bots\\red_w.c", c.botInReadmeAndList) << list.front();
        // 12 - 7 = 5 entries separate the two lists.
        EXPECT_EQ(list.size(), c.botInReadmeAndList ? 12u : 7u) << "the four bot files and the bot's entry";
        // The archiver is started in the game folder with -rP, writing skin_red.pk3 from the names
        // in zipfilelist.
        EXPECT_EQ(archiverRecord(), (std::vector<std::string>{game, "-rP", "skin_red.pk3", "@zipfilelist"}));
        click("Mainform", "Command2");
    }
    // None of the three outcomes, including a bot screen closed by the window system, shows a
    // message.
    EXPECT_TRUE(messages().empty());
}

TEST_F(Finish, BotScreenHandsGenderAndSliderValuesToTheCharacteristicFile)
{
    struct Case {
        const char* how;
        std::function<void(ui::Screen&)> set;
        const char* gender;
        BotValues values;
    };
    // slide returns a handler that sets all seven sliders to the same position.
    auto slide = [](int position) {
        return [position](ui::Screen& bot) {
            for (int i = 1; i <= 7; ++i)
                test::child<QSlider>(bot, ("Slider" + std::to_string(i)).c_str())->setValue(position);
        };
    };
    // Slider positions run 0 to 10. Slider4 maps to halves and the others to tenths: position 5
    // gives 0.5 and 2.5, 10 gives 1.0 and 5.0, Slider4 at 3 gives 1.5, and Slider1 at 7 gives 0.7.
    const Case cases[] = {
        {"untouched", [](ui::Screen&) {}, "male", {"0.5", "0.5", "0.5", "2.5", "0.5", "0.5", "0.5"}},
        {"all left", slide(0), "male", {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}},
        {"all right", slide(10), "male", {"1.0", "1.0", "1.0", "5.0", "1.0", "1.0", "1.0"}},
        {"female, reaction 3",
         [](ui::Screen& bot) {
             // Option2 picks female and Option3 it; Option1, the default, leaves male.
             test::child<QRadioButton>(bot, "Option2")->click();
             test::child<QSlider>(bot, "Slider4")->setValue(3);
             test::child<QSlider>(bot, "Slider1")->setValue(7);
         },
         "female",
         {"0.7", "0.5", "0.5", "1.5", "0.5", "0.5", "0.5"}},
        {"it",
         [](ui::Screen& bot) { test::child<QRadioButton>(bot, "Option3")->click(); },
         "it",
         {"0.5", "0.5", "0.5", "2.5", "0.5", "0.5", "0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Removing botfiles lets every case write red_c.c afresh rather than keep a file from the
        // case before.
        fs::remove_all(joinPath(game, "botfiles"));
        openFinal();
        chooseIcon();
        check("Check1")->click();
        check("Check3")->setChecked(true);
        QString shownLabel;
        // The handler runs for each opening of the bot screen; it checks the starting state,
        // applies the case, accepts, and reads the label while the screen still exists.
        whenShown("bot", [&](ui::Screen& bot) {
            // Every opening starts from the design values.
            EXPECT_EQ(bot.windowTitle(), "Bot creation ");
            EXPECT_TRUE(test::child<QRadioButton>(bot, "Option1")->isChecked());
            for (int i = 1; i <= 7; ++i)
                EXPECT_EQ(test::child<QSlider>(bot, ("Slider" + std::to_string(i)).c_str())->value(), 5);
            EXPECT_EQ(test::child<QLabel>(bot, "attackskill")->text(), "Attack Skill");
            c.set(bot);
            test::press(bot, "Command1");
            // Read after Command1: the attackskill label then shows Slider1's value, which is the
            // first entry of c.values.
            shownLabel = test::child<QLabel>(bot, "attackskill")->text();
        });
        create();
        EXPECT_EQ(shownLabel.toStdString(), c.values[0]) << "the label shows the attack skill";
        std::string expected;
        // The expected characteristic file is built from the same lines, each ended with CRLF.
        for (const auto& line : characteristicFileLines("red", c.gender, c.values))
            expected += line + "\r\n";
        EXPECT_EQ(test::slurp(joinPath(bots, "red_c.c")), expected);
        click("Mainform", "Command2");
    }
}

TEST_F(Finish, DescriptionDialogSetsTheReadmesLastLine)
{
    struct Case {
        const char* how;
        std::function<void(ui::Screen&)> act;
        const char* lastLine;
        bool stillChecked;
    };
    // Each case gives the readme's expected last line and whether Check4 stays ticked after the
    // dialog.
    const Case cases[] = {
        {"accepted unedited", [](ui::Screen& d) { test::press(d, "Command1"); }, "Type your description here", true},
        {"edited and accepted by Enter",
         [](ui::Screen& d) {
             auto* text = test::child<QLineEdit>(d, "Text1");
             text->setText("Red, with a stripe");
             text->setFocus();
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(text, &enter);
         },
         "Red, with a stripe", true},
        // The opening text is selected: what the user types replaces it.
        {"typed over and accepted",
         [](ui::Screen& d) {
             auto* text = test::child<QLineEdit>(d, "Text1");
             // The dialog opens with its placeholder text selected, so keyClicks replaces it
             // rather than appending.
             EXPECT_EQ(text->selectedText(), "Type your description here");
             QTest::keyClicks(text, "Rusty");
             test::press(d, "Command1");
         },
         "Rusty", true},
        {"cancelled", [](ui::Screen& d) { test::press(d, "Command2"); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        openFinal();
        chooseIcon();
        // Readme and description both on; no bot, so the readme has 10 lines.
        check("Check2")->setChecked(true);
        check("Check4")->setChecked(true);
        // The Finish screen acts on the dialog's answer once it has closed.
        bool check4Ticked = true;
        QObject::connect(check("Check4"), &QCheckBox::toggled, [&](bool on) { check4Ticked = on; });
        whenShown("Describe", [&](ui::Screen& d) {
            EXPECT_EQ(d.windowTitle(), "Skin description");
            EXPECT_EQ(test::child<QLineEdit>(d, "Text1")->text(), "Type your description here");
            // While the dialog is open the shared Description is still empty; the answer only
            // counts once the dialog has closed.
            EXPECT_EQ(screens.state().Description, "");
            c.act(d);
        });
        create();
        // Cancelling unticks Check4 and leaves the readme's last line empty; accepting keeps it
        // ticked.
        EXPECT_EQ(check4Ticked, c.stillChecked);
        const auto lines = readmeLines();
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines.back(), c.lastLine);
        // Check3 is off, so every case ends the run; ended is reset so the next case sees its own
        // ending.
        EXPECT_TRUE(ended);
        ended = false;
    }
}

TEST_F(Finish, ADescriptionWithoutReadmeOpensNoDialogAndNoOptionPacksNothing)
{
    // "none" leaves every packing option off; Option3 explicitly packs nothing. Both must write no
    // list and start no archiver.
    for (const char* packing : {"none", "Option3"}) {
        SCOPED_TRACE(packing);
        openFinal();
        chooseIcon();
        // Description ticked without the readme: the Describe dialog must not open.
        check("Check4")->setChecked(true);
        if (std::string(packing) != "none")
            option(packing);
        bool described = false;
        whenShown("Describe", [&](ui::Screen& d) {
            described = true;
            d.close();
        });
        create();
        settle();
        // The handler closes any Describe screen that opens, so a wrong opening is recorded
        // without blocking the test.
        EXPECT_FALSE(described);
        EXPECT_EQ(readme(), "<missing>");
        EXPECT_EQ(zipList(), "<missing>");
        EXPECT_TRUE(ended);
        ended = false;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(Finish, CreateAnotherSkinReturnsToModelSelectionWithEmptyNames)
{
    openFinal();
    chooseIcon();
    // Check3 ("Create another skin") on, no packing option chosen.
    check("Check3")->setChecked(true);
    create();
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_FALSE(ended);
    // Emptied, the model opens the list at the player folder, which then names no model.
    EXPECT_EQ(screens.state().ModelName, "None Selected");
    EXPECT_EQ(control<QLabel>("Mainform", "selectedmodel")->text(), "None Selected");
    // Skin name and its text box are emptied too, so the next skin starts blank.
    EXPECT_EQ(screens.state().SkinName, "");
    EXPECT_EQ(control<QLineEdit>("Mainform", "Text1")->text(), "");
    // resolvePath makes the comparison independent of how the players folder path is spelled.
    EXPECT_EQ(control<ui::DirList>("Mainform", "Dir1")->path(), resolvePath(joinPath(game, "models", "players")));
}

// The game is read once per run: every screen reads the one the navigator opened, until a PK3
// made in the game folder, or another folder chosen in Setup, has it opened again.
TEST_F(Finish, TheGameIsOpenedOncePerRunAndAgainAfterAPk3OrAnotherFolder)
{
    // openings() is a running count across the process, so the test compares differences from the
    // count before it started.
    const int before = GameFileSystem::openings();
    openFinal();
    EXPECT_EQ(GameFileSystem::openings() - before, 1);
    const auto opened = screens.game();
    // Asking for the game twice gives the same object without opening it again.
    EXPECT_EQ(screens.game(), opened);
    EXPECT_EQ(opened->folder(), game);

    chooseIcon();
    option("Option1");
    check("Check3")->setChecked(true);
    // Option1 writes a PK3 into the game folder, which must make the next screen read the game
    // anew.
    create();
    ASSERT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(GameFileSystem::openings() - before, 2);
    EXPECT_NE(screens.game(), opened);

    const std::string other = joinPath(start.path(), "other");
    // A full copy of the game gives Setup another valid folder to switch to.
    fs::copy(game, other, fs::copy_options::recursive);
    click("Mainform", "runsetup");
    control<ui::DirList>("Setup", "Dir1")->setPath(other);
    click("Setup", "Command1");
    ASSERT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(GameFileSystem::openings() - before, 3);
    EXPECT_EQ(screens.game()->folder(), other);
    // Asking for folder() after the switch opens nothing more: the count stays at 3.
    EXPECT_EQ(GameFileSystem::openings() - before, 3);
}

TEST_F(Finish, AddingToAnExistingPk3UsesTheChosenArchiveOrSaysNoneWasChosen)
{
    // One archive sits directly in the game folder and one in a subfolder; the chooser must offer
    // only the first.
    start.write("baseq3/zzz-skins.pk3", "PK");
    start.write("baseq3/models/old.pk3", "PK");
    struct Case {
        const char* how;
        std::function<void(ui::Screen&)> act;
        const char* pakFile;
    };
    // pakFile is the archive left in the shared state; empty for a confirm without a choice and
    // for a cancel.
    const Case cases[] = {
        {"confirmed",
         [](ui::Screen& p) {
             test::child<ui::FileList>(p, "File1")->setFileName("zzz-skins.pk3");
             test::press(p, "Command1");
         },
         "zzz-skins.pk3"},
        {"confirmed without a choice", [](ui::Screen& p) { test::press(p, "Command1"); }, ""},
        {"cancelled",
         [](ui::Screen& p) {
             test::child<ui::FileList>(p, "File1")->setFileName("zzz-skins.pk3");
             test::press(p, "Command2");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Messages, the list and (at the end of the loop) the archiver record are cleared so each
        // case counts only its own.
        messages().clear();
        fs::remove(joinPath(game, "zipfilelist"));
        openFinal();
        chooseIcon();
        check("Check3")->setChecked(true);
        option("Option2");
        QStringList offered;
        whenShown("pakchoice", [&](ui::Screen& p) {
            EXPECT_EQ(p.windowTitle(), "Choose existing PK3 file");
            auto* files = test::child<ui::FileList>(p, "File1");
            for (int i = 0; i < files->count(); ++i)
                offered << files->item(i)->text();
            c.act(p);
        });
        create();
        EXPECT_EQ(offered, QStringList{"zzz-skins.pk3"}) << "only the archives directly in the game folder";
        EXPECT_EQ(screens.state().PakFile, c.pakFile);
        EXPECT_EQ(open(), QStringList{"Mainform"}) << "the sequence goes on with its last step";
        // A chosen archive is added to with -arP, where a new PK3 gets -rP; no choice shows
        // kNoPk3Text and writes no list.
        if (*c.pakFile) {
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(splitLines(zipList()).size(), 6u);
            EXPECT_EQ(archiverRecord(), (std::vector<std::string>{game, "-arP", "zzz-skins.pk3", "@zipfilelist"}));
        } else {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0], (ui::RecordedMessages::Message{"No PK3 file", kNoPk3Text}));
            EXPECT_EQ(zipList(), "<missing>") << "no list and no archiver";
        }
        fs::remove(joinPath(start.path(), "wzzip.args"));
        click("Mainform", "Command2");
    }
}

TEST_F(Finish, AFailingStepStopsTheSequenceKeepsWhatWasDoneAndCreateRunsAgain)
{
    openFinal();
    chooseIcon();
    check("Check1")->click();
    check("Check4")->setChecked(true);
    option("Option1");
    // A folder where the readme should go makes its write fail.
    const std::string blocker = start.make("baseq3/models/players/walker/readme_red.txt");
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
    create();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_NE(messages()[0].text.find("readme_red.txt"), std::string::npos) << messages()[0].text;
    // After a failed step the Finish screen stays open, so Create can be pressed again.
    EXPECT_EQ(open(), QStringList{"Final"});
    EXPECT_TRUE(fs::exists(joinPath(model, "icon_red.tga"))) << "the steps before stay done";
    EXPECT_TRUE(fs::exists(joinPath(bots, "red_c.c")));
    EXPECT_EQ(zipList(), "<missing>") << "nothing after the failed step";

    // The archiver missing: the list is written, the start fails.
    fs::remove(blocker);
    // Without the archiver, the list is still written before the start fails; the error names
    // wzzip.
    fs::remove(joinPath(start.path(), "wzzip"));
    // Handlers are registered again before each Create, since each run opens the bot and
    // description screens anew.
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
    whenShown("Describe", [](ui::Screen& d) { test::press(d, "Command1"); });
    create();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].title, "File error");
    EXPECT_NE(messages()[1].text.find("wzzip"), std::string::npos) << messages()[1].text;
    EXPECT_EQ(open(), QStringList{"Final"});
    // The second run wrote the whole readme with bot section and the 12 entry list before failing.
    EXPECT_EQ(readmeLines().size(), 23u);
    EXPECT_EQ(splitLines(zipList()).size(), 12u);

    installArchiverStub();
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
    whenShown("Describe", [](ui::Screen& d) { test::press(d, "Command1"); });
    create();
    // The third run completes without a further message; Check3 is off, so the run ends and no
    // screen stays open.
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_TRUE(open().isEmpty());
    EXPECT_EQ(archiverRecord().size(), 4u);
}

TEST_F(Finish, ABotFileThatCannotBeWrittenIsShownAndStopsTheSequence)
{
    openFinal();
    chooseIcon();
    check("Check1")->click();
    // A file where the bot folder should go.
    start.write("baseq3/botfiles", "");
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
    create();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_EQ(open(), QStringList{"Final"});
    // The failed bot step comes before the readme, and the bot choice stays ticked for another
    // try.
    EXPECT_EQ(readme(), "<missing>");
    EXPECT_TRUE(check("Check1")->isChecked());
}

TEST_F(Finish, AnIconFromAnyFolderIsCopiedInAndChosenButNeverReplacesOne)
{
    openFinal();
    test::TempDir elsewhere;
    // chooser->answers queues the paths the file dialog returns; each Command3 click takes the
    // next one.
    chooser->answers = {elsewhere.write("Badge.TGA", "icon bytes")};
    click("Final", "Command3");
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_NE(chooser->requests[0].filter.find("*.tga"), std::string::npos);
    // The dialog is asked for TGA files and opens in the model folder.
    EXPECT_EQ(chooser->requests[0].folder, model) << "the dialog opens in the model folder";
    auto* icons = control<ui::FileList>("Final", "File1");
    EXPECT_EQ(icons->fileName(), "Badge.TGA");
    EXPECT_EQ(test::slurp(joinPath(model, "Badge.TGA")), "icon bytes");

    // badge.tga differs from the copied Badge.TGA only in letter case and is refused with a File
    // error instead of replacing it; "my badge.tga" is refused for its name.
    chooser->answers = {elsewhere.write("again/badge.tga", "other bytes"), elsewhere.write("my badge.tga", "x")};
    click("Final", "Command3");
    click("Final", "Command3");
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_EQ(messages()[1].title, "Invalid file name");
    // After both refusals the first copy and the pick are unchanged.
    EXPECT_EQ(test::slurp(joinPath(model, "Badge.TGA")), "icon bytes");
    EXPECT_EQ(icons->fileName(), "Badge.TGA");
}

TEST_F(Finish, AClickOnTheIconListsEmptyPartKeepsTheChosenIcon)
{
    openFinal();
    auto* icons = control<ui::FileList>("Final", "File1");
    auto* findings = control<QLabel>("Final", "Label3");
    chooseIcon();
    const QString shown = findings->text();
    ASSERT_FALSE(shown.isEmpty());

    // A point 10 pixels in and 5 pixels above the viewport's bottom; the assertion guards that no
    // file lies there.
    const QPoint empty(10, icons->viewport()->height() - 5);
    ASSERT_FALSE(icons->indexAt(empty).isValid()) << "the list has room below its files";
    // Two gestures: press and release on empty space, and a press on the first file dragged into
    // empty space.
    for (const auto& [press, release] :
         {std::pair{empty, empty}, std::pair{icons->visualItemRect(icons->item(0)).center(), empty}}) {
        // A plain click, and a press on a file dragged off into the empty part.
        QTest::mousePress(icons->viewport(), Qt::LeftButton, {}, press);
        QMouseEvent move(QEvent::MouseMove, release, icons->viewport()->mapToGlobal(release), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(icons->viewport(), &move);
        QTest::mouseRelease(icons->viewport(), Qt::LeftButton, {}, release);
        EXPECT_FALSE(icons->fileName().empty());
    }
    // The press on item 0 picked red_body.tga, and the release in empty space did not undo it.
    EXPECT_EQ(icons->fileName(), "red_body.tga") << "a press on a file still picks it";

    // Item 2 is red_icon.tga; the click on empty space that follows must keep it and leave the
    // findings text as it was.
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, icons->visualItemRect(icons->item(2)).center());
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(icons->fileName(), "red_icon.tga");
    EXPECT_EQ(findings->text(), shown);
}

TEST_F(Finish, TeamColoursAreMadePackedAndSummedUp)
{
    struct Case {
        const char* how;
        bool teams;
        bool bot;
    };
    // One case without team colours or bot, one with both, so each expectation below flips with
    // the case's flags.
    const Case cases[] = {{"plain", false, false}, {"team colours and a bot", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        summaries.clear();
        openFinal();
        chooseIcon();
        // Check5 turns the team colour files on; setChecked(false) in the plain case keeps it off
        // explicitly.
        check("Check5")->setChecked(c.teams);
        if (c.bot) {
            check("Check1")->click();
            whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
        }
        check("Check3")->setChecked(true);
        option("Option1");
        create();
        ASSERT_EQ(open(), QStringList{"Mainform"});
        EXPECT_TRUE(messages().empty());

        // Where team games look for them, and in the archive list.
        for (const char* made : {"lower_red_red.skin", "upper_red_blue.skin", "red/head_red.skin", "red/icon_blue.tga",
                                 "red_body_red.tga", "red_head_blue.tga"})
            EXPECT_EQ(fs::exists(joinPath(model, made)), c.teams) << made;
        const std::string list = zipList();
        EXPECT_EQ(list.find("models\\players\\walker\\red\\head_blue.skin") != std::string::npos, c.teams);

        // One summary, naming what was made and how to use it.
        ASSERT_EQ(summaries.size(), 1u);
        const std::string& summary = summaries[0];
        EXPECT_NE(summary.find("The skin walker/red is ready."), std::string::npos) << summary;
        EXPECT_NE(summary.find("models/players/walker/head_red.skin"), std::string::npos) << summary;
        EXPECT_NE(summary.find("models/players/walker/icon_red.tga"), std::string::npos) << summary;
        EXPECT_NE(summary.find("/model walker/red"), std::string::npos) << summary;
        EXPECT_EQ(summary.find("/addbot red") != std::string::npos, c.bot) << summary;
        EXPECT_EQ(summary.find("models/players/walker/red/icon_red.tga") != std::string::npos, c.teams) << summary;
        // The example game has no model files: the check says it could not run.
        EXPECT_NE(summary.find("The skin was not checked"), std::string::npos) << summary;
        click("Mainform", "Command2");
    }
}

TEST_F(Finish, OpenTheGameFolderShowsThePathWhenNoFileManagerCanShowIt)
{
    openFinal();
    chooseIcon();
    // closeSummaries off keeps the summary open so the handler below can press its buttons.
    closeSummaries = false;
    std::vector<std::string> opened;
    whenShown("Summary", [&](ui::Screen& shown) {
        auto& summary = dynamic_cast<ui::Summary&>(shown);
        // Qt's offscreen platform has no desktop services, like a system without a file manager.
        test::press(summary, "OpenFolder");
        // openFolder is replaced by a function that records the folder and reports success; the
        // second press must then show no message.
        summary.openFolder = [&](const std::string& folder) {
            opened.push_back(folder);
            return true;
        };
        test::press(summary, "OpenFolder");
        test::press(summary, "Command1");
    });
    create();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "Open the game folder");
    EXPECT_NE(messages()[0].text.find("No file manager"), std::string::npos) << messages()[0].text;
    // The message must end with the game folder's path: its last game.size() characters are
    // compared.
    EXPECT_EQ(messages()[0].text.substr(messages()[0].text.size() - game.size()), game) << messages()[0].text;
    EXPECT_EQ(opened, std::vector<std::string>{game}) << "a file manager that starts is all";
}

TEST_F(Finish, TheSummaryNamesAnImageUsedForTwoEntriesOnce)
{
    screens.state().ModelName = "walker";
    screens.showMainform();
    control<QLineEdit>("Mainform", "Text1")->setText("red");
    click("Mainform", "Command1");
    // The same body image is entered for two entries instead of head and body.
    for (int entry = 0; entry < 2; ++entry) {
        control<ui::FileList>("Addimage", "File1")->setFileName("red_body.tga");
        click("Addimage", "Command1");
    }
    ASSERT_EQ(open(), QStringList{"Final"});
    chooseIcon();
    option("Option1");
    create();
    ASSERT_EQ(summaries.size(), 1u);
    const std::string& summary = summaries[0];
    const std::string image = "models/players/walker/red_body.tga";
    const auto first = summary.find(image);
    ASSERT_NE(first, std::string::npos) << summary;
    // A second search starting after the first hit must find nothing: the image is named once.
    EXPECT_EQ(summary.find(image, first + 1), std::string::npos) << summary;
    // The archive list keeps a line for each entry, as the archiver has always been given it.
    const std::string list = zipList();
    const std::string line = "models\\players\\walker\\red_body.tga";
    // Searching again after the first hit must find a second line, one per entry.
    EXPECT_NE(list.find(line, list.find(line) + 1), std::string::npos) << list;
}

// Without a model to draw the preview says why in one line, offers neither team variants nor an
// icon from it, and Create runs as before.
TEST_F(Finish, ThePreviewSaysWhyItIsEmptyAndCreateWorksOn)
{
    openFinal();
    // The preview is a child of Final looked up by name; the assertion stops the test if it is
    // absent.
    auto* preview = screen("Final")->findChild<ui::Preview*>("Preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->drawing());
    EXPECT_TRUE(preview->emptyReason().startsWith("No preview: ")) << preview->emptyReason().toStdString();
    // The preview's left edge lies at or right of Label2's right edge, so it sits beside the label
    // and does not cover it.
    EXPECT_GE(preview->mapTo(screen("Final"), QPoint(0, 0)).x(),
              control<QWidget>("Final", "Label2")->geometry().right());
    EXPECT_FALSE(control<QComboBox>("Final", "PreviewTeam")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("Final", "PreviewIcon")->isEnabled());

    chooseIcon();
    option("Option3");
    create();
    EXPECT_TRUE(fs::exists(joinPath(model, "icon_red.tga")));
    // Option3 packs nothing; the test accepts either an ended run or a return to Mainform.
    EXPECT_TRUE(open().empty() || open() == QStringList{"Mainform"}) << open().join(",").toStdString();
}

// The check before packing judges what goes into the PK3 over the game's PK3s, as players who add
// the PK3 have it: a stale loose bot entry of the author's, which is not packed, is no error there.
// Without an archive the loose skin is checked, with one word on pure servers.
TEST_F(Finish, TheCheckBeforePackingJudgesWhatThePk3WillHold)
{
    // Model files in pak0.pk3 let the check run, so no summary may say the skin was not checked.
    test::writeZip(joinPath(game, "pak0.pk3"),
                   {{"models/players/walker/head.md3", test::md3WithSurfaces({"headmesh"})},
                    {"models/players/walker/upper.md3", test::md3WithSurfaces({"torsomesh"})},
                    {"models/players/walker/lower.md3", test::md3WithSurfaces({"legsmesh"})}});
    fs::create_directories(joinPath(game, "scripts"));
    // A loose bot entry for red of the author's own, which is not packed into the PK3.
    writeBytes(joinPath(game, "scripts", "red.bot"), "{\n\tname red\n\tmodel walker/red\n}\n");
    const struct {
        const char* option;
        bool staleBotJudged;
        bool looseWarned;
    } cases[] = {{"Option1", false, false}, {"Option3", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        messages().clear();
        summaries.clear();
        openFinal();
        chooseIcon();
        option(c.option);
        check("Check3")->setChecked(true);
        // Answer 1 is given to the question the check raises, so Create goes on and a summary
        // appears.
        recorded->answers = {1}; // go on anyway
        create();
        std::string asked;
        for (const auto& message : messages())
            asked += message.text + "\n";
        EXPECT_EQ(asked.find("scripts/red.bot") != std::string::npos, c.staleBotJudged) << asked;
        ASSERT_EQ(summaries.size(), 1u) << asked;
        EXPECT_EQ(summaries[0].find("pack it into a PK3 to use it online") != std::string::npos, c.looseWarned)
            << summaries[0];
        EXPECT_EQ(summaries[0].find("The skin was not checked"), std::string::npos) << summaries[0];
        click("Mainform", "Command2");
    }
}

// The bot has a name of its own, the skin's by default; the game's bots and other skins' bots keep
// theirs, and the bot's files, entry, readme, archive list and summary follow the name.
TEST_F(Finish, TheBotsNameRefusesOnesTheGameHasAndNamesItsFiles)
{
    // The game's own bot Red comes from bots.txt in pak0.pk3; the two loose .bot files add Rusty
    // and a bot that uses the Ember files.
    test::writeZip(joinPath(game, "pak0.pk3"),
                   {{"scripts/bots.txt", "{\nname Red\nmodel sarge\naifile bots/sarge_c.c\n}\n"}});
    start.write("baseq3/scripts/Rusty.bot", "{\nname Rusty\nmodel major/rusty\naifile bots/Rusty_c.c\n}\n");
    start.write("baseq3/scripts/hers.bot", "{\nname Pilot\nmodel major/pilot\naifile bots/Ember_c.c\n}\n");
    openFinal();
    chooseIcon();
    check("Check1")->click();
    check("Check3")->setChecked(true);
    option("Option1");
    const struct {
        const char* name;
        const char* refusal; // empty: accepted
    } tries[] = {
        {"red", "The game already has a bot called Red, wearing sarge (scripts/bots.txt in pak0.pk3).\n"
                "Give this skin's bot another name."},
        {"rusty", "The game already has a bot called Rusty, wearing major/rusty (scripts/Rusty.bot).\n"
                  "Give this skin's bot another name."},
        {"Ember", "The bot Pilot, wearing major/pilot, uses the bot files named Ember (scripts/hers.bot).\n"
                  "Give this skin's bot another name."},
        {"Red Two", "The bot name holds other characters than ASCII letters, digits, '-' and '_', which the game's "
                    "commands and bot files cannot all carry (scripts/Red Two.bot).\n"
                    "Use only ASCII letters, digits, '-' and '_'."},
        {"Redbot", ""},
    };
    whenShown("bot", [&](ui::Screen& bot) {
        auto* name = test::child<QLineEdit>(bot, "Text1");
        EXPECT_EQ(name->text(), "red") << "the skin's name to begin with";
        for (const auto& t : tries) {
            SCOPED_TRACE(t.name);
            messages().clear();
            name->setText(t.name);
            test::press(bot, "Command1");
            if (!*t.refusal) {
                // The streamed messages()[0] is evaluated only when the expectation fails, that is
                // when a message exists.
                EXPECT_TRUE(messages().empty()) << messages()[0].text;
                break;
            }
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0], (ui::RecordedMessages::Message{"Invalid bot name", t.refusal}));
            // A refused name keeps the bot screen open so the loop can try the next one.
            EXPECT_TRUE(bot.isVisible()) << "the screen stays for another name";
        }
    });
    create();
    ASSERT_EQ(open(), QStringList{"Mainform"});
    for (const char* file : {"Redbot_c.c", "Redbot_i.c", "Redbot_t.c", "Redbot_w.c"})
        EXPECT_TRUE(fs::exists(joinPath(bots, file))) << file;
    // Files follow the bot's name, not the skin's: no red_c.c is written.
    EXPECT_FALSE(fs::exists(joinPath(bots, "red_c.c")));
    // The bot entry is written with CRLF line ends and padded field names.
    EXPECT_EQ(test::slurp(joinPath(game, "scripts", "Redbot.bot")),
              "{\r\n\tname       Redbot\r\n\tmodel      walker/red\r\n\taifile     bots/Redbot_c.c\r\n}\r\n");
    EXPECT_NE(test::slurp(joinPath(bots, "Redbot_t.c")).find("chat \"Redbot\""), std::string::npos);
    const auto lines = readmeLines();
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[13], "name        Redbot");
    EXPECT_EQ(lines[14], "model       walker/red");
    const auto list = splitLines(zipList());
    ASSERT_GE(list.size(), 5u);
    // The first five list entries are the bot's four files in the order w, i, t, c, then its .bot
    // entry.
    EXPECT_EQ(
        std::vector<std::string>(list.begin(), list.begin() + 5),
        (std::vector<std::string>{"botfiles\\bots\\Redbot_w.c", "botfiles\\bots\\Redbot_i.c",
                                  "botfiles\\bots\\Redbot_t.c", "botfiles\\bots\\Redbot_c.c", "scripts\\Redbot.bot"}));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_NE(summaries[0].find("The bot: Redbot, listed in scripts/Redbot.bot."), std::string::npos) << summaries[0];
    EXPECT_NE(summaries[0].find("Add the bot: /addbot Redbot"), std::string::npos) << summaries[0];
}

// The same skin's bot made again keeps the files that are there, and the summary says so.
TEST_F(Finish, BotFilesThatWereThereAreReportedAsKeptNotMade)
{
    // Two of the four bot files exist beforehand; red_c.c holds the user's values, which must
    // survive Create.
    start.write("baseq3/botfiles/bots/red_c.c", "the user's own values");
    start.write("baseq3/botfiles/bots/red_t.c", "chat \"red\"\n");
    openFinal();
    chooseIcon();
    check("Check1")->click();
    check("Check3")->setChecked(true);
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
    create();
    ASSERT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(test::slurp(joinPath(bots, "red_c.c")), "the user's own values");
    ASSERT_EQ(summaries.size(), 1u);
    const std::string& summary = summaries[0];
    const std::size_t made = summary.find("Made in ");
    const std::size_t kept = summary.find("Kept as they were (already there, so not made again):\n"
                                          "    botfiles/bots/red_t.c\n"
                                          "    botfiles/bots/red_c.c\n");
    ASSERT_NE(made, std::string::npos) << summary;
    ASSERT_NE(kept, std::string::npos) << summary;
    // madePart is the summary between "Made in " and the kept section, so a file named in it was
    // reported as made.
    const std::string madePart = summary.substr(made, kept - made);
    EXPECT_NE(madePart.find("botfiles/bots/red_w.c"), std::string::npos) << summary;
    EXPECT_NE(madePart.find("botfiles/bots/red_i.c"), std::string::npos) << summary;
    EXPECT_EQ(madePart.find("red_c.c"), std::string::npos) << "listed as made: " << summary;
    EXPECT_EQ(madePart.find("red_t.c"), std::string::npos) << "listed as made: " << summary;
}

// Create PK3 over an older skin_<skin>.pk3 says what Replace would drop; Return loses nothing.
TEST_F(Finish, AnOlderSkinPk3IsAskedAboutNamingWhatItHoldsAndReturnLosesNothing)
{
    const std::string pk3 = joinPath(game, "skin_red.pk3");
    struct Case {
        const char* how;
        std::function<void()> archive;
        const char* question;
        int returnChoice;
        std::vector<std::string> archiver; // after Return; empty: none started
    };
    // Argument list of a new skin_red.pk3 from zipfilelist, expected when the question is answered
    // with Add.
    const std::vector<std::string> add{game, "-rP", "skin_red.pk3", "@zipfilelist"};
    const Case cases[] = {
        {"other skins, a bot and files",
         [&] {
             test::writeZip(pk3, {{"models/players/walker/upper_red.skin", "mine"},
                                  {"models/players/walker/red_head.tga", "mine"},
                                  {"models/players/sarge/upper_red.skin", "x"},
                                  {"models/players/sarge/icon_red.tga", "x"},
                                  {"models/players/major/head_red.skin", "x"},
                                  {"scripts/", ""},
                                  {"scripts/Rusty.bot", "x"},
                                  {"botfiles/bots/Rusty_c.c", "x"}});
         },
         "skin_red.pk3 is already in the game folder. Besides this skin it holds 5 other files: the skins "
         "major/red and sarge/red, the bot Rusty.\n\nReplace makes a new archive that holds only this skin, and they "
         "are lost. Add puts this skin into the archive and keeps them.",
         1, add},
        {"only this skin",
         [&] {
             test::writeZip(pk3, {{"models/players/walker/icon_red.TGA", "mine"}});
         },
         "skin_red.pk3 is already in the game folder and holds nothing but this skin. Replace it with a new archive "
         "that holds only this skin, or add this skin to it?",
         1, add},
        {"unreadable", [&] { start.write("baseq3/skin_red.pk3", "PK"); }, "", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        messages().clear();
        fs::remove(joinPath(start.path(), "wzzip.args"));
        c.archive();
        openFinal();
        chooseIcon();
        check("Check3")->setChecked(true);
        option("Option1");
        // kPressReturn answers the question with its returnChoice, whatever that is.
        recorded->answers = {test::kPressReturn};
        create();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].title, "PK3 file exists");
        if (*c.question)
            EXPECT_EQ(messages()[0].text, c.question);
        else
            EXPECT_EQ(messages()[0].text.rfind("skin_red.pk3 is already in the game folder, but cannot be read: ", 0),
                      0u)
                << messages()[0].text;
        EXPECT_EQ(messages()[0].choices, (QStringList{"Replace", "Add", "Cancel"}));
        EXPECT_EQ(messages()[0].returnChoice, c.returnChoice);
        // Cancel leaves Final open; the test walks back through Addimage and Mainform with each
        // Command2 before the next case.
        if (c.archiver.empty()) {
            EXPECT_EQ(open(), QStringList{"Final"}) << "Cancel keeps the screen";
            EXPECT_TRUE(archiverRecord().empty());
            click("Final", "Command2");
            click("Addimage", "Command2");
            click("Mainform", "Command2");
            settle();
        } else {
            EXPECT_EQ(open(), QStringList{"Mainform"});
            EXPECT_EQ(archiverRecord(), c.archiver);
            click("Mainform", "Command2");
        }
    }
}

// The archiver is the wizard's own, and the chosen icon is shown as the picture it is.
TEST_F(Finish, SaysTheArchiverComesWithTheWizardAndShowsTheChosenIcon)
{
    start.write("baseq3/models/players/walker/square.tga", test::tgaBytes(2, 32, 64, 64));
    start.write("baseq3/models/players/walker/wide.tga", test::tgaBytes(2, 24, 128, 32));
    openFinal();
    const QString label = control<QLabel>("Final", "Label2")->text();
    // The explanation names no other archiver product and says the archiver comes with the wizard.
    EXPECT_EQ(label.indexOf("Winzip"), -1) << label.toStdString();
    EXPECT_NE(label.indexOf("comes with the wizard"), -1) << label.toStdString();
    auto* picture = control<QLabel>("Final", "IconPicture");
    EXPECT_TRUE(picture->pixmap().isNull()) << "nothing picked yet";
    const struct {
        const char* file;
        QSize shown; // empty: no picture
    } cases[] = {{"square.tga", {64, 64}}, {"wide.tga", {64, 16}}, {"red_body.tga", {64, 64}}, {"", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        chooseIcon(c.file);
        EXPECT_EQ(picture->pixmap().size(), c.shown.isEmpty() ? QSize(0, 0) : c.shown);
        if (!c.shown.isEmpty())
            EXPECT_TRUE(picture->geometry().contains(QRect(picture->geometry().topLeft(), c.shown)));
    }
}
