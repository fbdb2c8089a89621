// The whole wizard as a user runs it, from an empty start directory with the wizard's data and
// the real wzzip: Setup, model, images, Finish with every choice, the bot screen and the dialogs.
// The run on a real OpenArena model leaves its PK3 and readme in FL_WIZARD_OUTPUT for the
// engine check.
#include "ui/Wizard.h"

#include "base/Platform.h"
#include "app/StartUp.h"
#include "bots/BotFiles.h"
#include "game/formats/Tga.h"
#include "skins/Originals.h"
#include "support/Run.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItem>

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include <csignal>

namespace fs = std::filesystem;
using namespace fl;
using test::slurp;

namespace {

using Names = std::set<std::string>;

// The entry names of a zip archive; empty when it cannot be opened.
Names entries(const std::string& archive)
{
    // The names include folder entries, which end with '/'.
    Names names;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return names;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names.insert(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
    zip_close(zip);
    return names;
}

// The bytes of one entry of a zip archive, or "<missing>".
std::string entryBytes(const std::string& archive, const std::string& name)
{
    // Returns "<missing>" when the archive or the entry cannot be opened and "<short>" when fewer
    // bytes come back than the entry's size.
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return "<missing>";
    std::string bytes = "<missing>";
    zip_stat_t stat;
    if (zip_stat(zip, name.c_str(), 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen(zip, name.c_str(), 0)) {
            // Sized from the entry's uncompressed size, which is what zip_fread returns.
            bytes.assign(stat.size, '\0');
            if (zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                bytes = "<short>";
            zip_fclose(file);
        }
    }
    zip_close(zip);
    return bytes;
}

// Waits (up to 20 s) until the archive holds every wanted entry: the archiver is not waited
// for by the wizard, and replaces the archive whole once it is done.
Names waitForEntries(const std::string& archive, const Names& wanted)
{
    // Polls every 50 ms; after 20 s it returns the last names seen, so the caller's own includes
    // check reports what is lacking.
    QElapsedTimer clock;
    clock.start();
    Names names;
    while (clock.elapsed() < 20000) {
        names = entries(archive);
        // std::includes needs both ranges sorted, which std::set gives.
        if (std::includes(names.begin(), names.end(), wanted.begin(), wanted.end()))
            break;
        QThread::msleep(50);
    }
    return names;
}

std::string crlf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

class EndToEnd : public test::Wizard {
protected:
    // Only the wizard's data, the bot templates and the archiver go into the start directory; the
    // game folder starts empty.
    EndToEnd()
    {
        // The start directory: the wizard's data and the archiver, nothing else.
        const fs::path data = fs::path(FL_SOURCE_DIR) / "data";
        fs::copy(data / "cfgfiles", fs::path(start.path()) / "cfgfiles", fs::copy_options::recursive);
        installBotTemplates();
        // The archiver is copied under the name the wizard looks for in the folder Setup names.
        fs::copy_file(WZZIP_PROGRAM, fs::path(start.path()) / "wzzip");
        game = joinPath(gameRoot.path(), "baseq3");
        fs::create_directories(game);
    }

    // Setup with the game folder and the start directory as the archiver's folder.
    void runSetup()
    {
        // The wizard starts with the Setup screen, as the assertion below checks.
        StartUp(screens.state(), screens);
        ASSERT_EQ(open(), QStringList{"Setup"});
        // Dir1 is the game folder, Dir2 the folder holding the archiver; the author's name,
        // address and web page below appear in the readme.
        control<ui::DirList>("Setup", "Dir1")->setPath(game);
        control<ui::DirList>("Setup", "Dir2")->setPath(start.path());
        control<QLineEdit>("Setup", "Text1")->setText("Ann Painter");
        control<QLineEdit>("Setup", "Text2")->setText("ann@example.org");
        control<QLineEdit>("Setup", "Text3")->setText("example.org/ann");
        click("Setup", "Command1");
        ASSERT_EQ(open(), QStringList{"Mainform"});
    }

    // Model selection, then one image per prompt: the Finish screen opens.
    void linkImages(const std::string& model, const std::string& skin, const std::vector<const char*>& images)
    {
        // The model is chosen by its folder's path; the image list must match the number of
        // prompts, or the Finish assertion fails.
        control<ui::DirList>("Mainform", "Dir1")->setPath(joinPath(game, "models", "players", model));
        control<QLineEdit>("Mainform", "Text1")->setText(QString::fromStdString(skin));
        click("Mainform", "Command1");
        for (const char* image : images) {
            ASSERT_EQ(open(), QStringList{"Addimage"});
            control<ui::FileList>("Addimage", "File1")->setFileName(image);
            click("Addimage", "Command1");
        }
        ASSERT_EQ(open(), QStringList{"Final"});
    }

    void finish(const char* icon, std::initializer_list<const char*> checks, const char* option)
    {
        control<ui::FileList>("Final", "File1")->setFileName(icon);
        // Clicking toggles each box from its current state rather than setting it.
        for (const char* name : checks)
            control<QCheckBox>("Final", name)->click();
        control<QRadioButton>("Final", option)->setChecked(true);
        click("Final", "Command1");
    }

    test::TempDir gameRoot;
    std::string game;
};

} // namespace

TEST_F(EndToEnd, TwoSkinsOnTheExampleGameIntoANewPk3AndThenIntoTheSameOne)
{
    // The example game, copied in so the test's writes stay in its temporary folder.
    fs::copy(fs::path(FL_SOURCE_DIR) / "examples" / "baseq3", game, fs::copy_options::recursive);
    const std::string model = joinPath(game, "models", "players", "walker");
    const std::string bots = joinPath(game, "botfiles", "bots");
    const std::string data = joinPath(FL_SOURCE_DIR, "data", "aifiles");
    runSetup();

    // The first skin, with everything.
    linkImages("walker", "red", {"red_head.tga", "red_body.tga"});
    // The handlers are registered before Create, since the bot and Describe screens open from it.
    whenShown("bot", [](ui::Screen& bot) {
        // Slider3 at 8 shows as 0.8, the third value in the expected characteristics; Option2
        // makes the gender "female".
        test::child<QSlider>(bot, "Slider3")->setValue(8);
        test::child<QRadioButton>(bot, "Option2")->click();
        test::press(bot, "Command1");
    });
    whenShown("Describe", [](ui::Screen& describe) {
        test::child<QLineEdit>(describe, "Text1")->setText("Red walker, with a stripe.");
        test::press(describe, "Command1");
    });
    finish("red_icon.tga", {"Check1", "Check4", "Check3"}, "Option1");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(control<QLineEdit>("Mainform", "Text1")->text(), "") << "Create another skin";

    // Each skin line names the image picked for it; the mount lines stay empty.
    EXPECT_EQ(slurp(joinPath(model, "head_red.skin")), "headmesh,models/players/walker/red_head.tga\r\nhatmount,\r\n");
    EXPECT_EQ(slurp(joinPath(model, "upper_red.skin")),
              "torsomesh,models/players/walker/red_body.tga\r\ngunmount,\r\n");
    EXPECT_EQ(slurp(joinPath(model, "lower_red.skin")), "legsmesh,models/players/walker/red_body.tga\r\n");
    // The icon is copied under the skin's icon name.
    EXPECT_EQ(slurp(joinPath(model, "icon_red.tga")), slurp(joinPath(model, "red_icon.tga")));

    // The bot's item, weapon and chat files come from the data defaults; the chat file gets a
    // leading "chat" line with the skin's name.
    EXPECT_EQ(slurp(joinPath(bots, "red_i.c")), slurp(joinPath(data, "default_i.c")));
    EXPECT_EQ(slurp(joinPath(bots, "red_w.c")), slurp(joinPath(data, "default_w.c")));
    EXPECT_EQ(slurp(joinPath(bots, "red_t.c")), "chat \"red\"\r\n" + slurp(joinPath(data, "default_t.c")));
    const std::string characteristics = slurp(joinPath(bots, "red_c.c"));
    EXPECT_EQ(characteristics,
              crlf(characteristicFileLines("red", "female", {"0.5", "0.5", "0.8", "2.5", "0.5", "0.5", "0.5"})));
    EXPECT_NE(characteristics.find("  CHARACTERISTIC_GENDER                     \"female\" \r\n"), std::string::npos);
    EXPECT_NE(characteristics.find("  CHARACTERISTIC_AIM_ACCURACY               0.8\r\n"), std::string::npos);

    const auto readme = splitLines(slurp(joinPath(model, "readme_red.txt")));
    // 23 lines, the first a date, so only its presence is checked.
    ASSERT_EQ(readme.size(), 23u);
    EXPECT_FALSE(readme[0].empty()) << "the date";
    EXPECT_EQ(std::vector<std::string>(readme.begin() + 1, readme.end()),
              (std::vector<std::string>{
                  "=================================================",
                  "Skin:    red",
                  "Author:  Ann Painter",
                  "Email:   ann@example.org",
                  "Web:     example.org/ann",
                  "",
                  "This skin was created for the Quake 3 Arena walker model",
                  "",
                  "",
                  "This skin is bot enabled.  The bot comes with the PK3, in its file",
                  "scripts/red.bot, which holds this entry:",
                  "{",
                  "name        red",
                  "model       walker/red",
                  "aifile bots/red_c.c",
                  "}",
                  "",
                  "Put the PK3 into your Quake 3 Arena folder (baseq3), start the game and",
                  "type /addbot red in the console.  Nothing needs to be unpacked or",
                  "edited: the game reads the bot from the PK3.",
                  "",
                  "Red walker, with a stripe.",
              }));
    // The readme ends with CR LF.
    EXPECT_EQ(slurp(joinPath(model, "readme_red.txt")).substr(slurp(joinPath(model, "readme_red.txt")).size() - 2),
              "\r\n");

    // The archiver's file list uses backslashes and names the icon with a wildcard, while the PK3
    // holds icon_red.tga.
    EXPECT_EQ(slurp(joinPath(game, "zipfilelist")), "botfiles\\bots\\red_w.c\r\n"
                                                    "botfiles\\bots\\red_i.c\r\n"
                                                    "botfiles\\bots\\red_t.c\r\n"
                                                    "botfiles\\bots\\red_c.c\r\n"
                                                    "scripts\\red.bot\r\n"
                                                    "models\\players\\walker\\red_head.tga\r\n"
                                                    "models\\players\\walker\\red_body.tga\r\n"
                                                    "models\\players\\walker\\head_red.skin\r\n"
                                                    "models\\players\\walker\\upper_red.skin\r\n"
                                                    "models\\players\\walker\\lower_red.skin\r\n"
                                                    "models\\players\\walker\\readme_red.txt\r\n"
                                                    "models\\players\\walker\\icon_red.*\r\n");

    const std::string pk3 = joinPath(game, "skin_red.pk3");
    const Names red{"botfiles/bots/red_w.c",
                    "botfiles/bots/red_i.c",
                    "botfiles/bots/red_t.c",
                    "botfiles/bots/red_c.c",
                    "scripts/red.bot",
                    "models/players/walker/red_head.tga",
                    "models/players/walker/red_body.tga",
                    "models/players/walker/head_red.skin",
                    "models/players/walker/upper_red.skin",
                    "models/players/walker/lower_red.skin",
                    "models/players/walker/readme_red.txt",
                    "models/players/walker/icon_red.tga"};
    // The wizard does not wait for the archiver, so the test polls until every entry is there.
    const Names first = waitForEntries(pk3, red);
    EXPECT_TRUE(std::includes(first.begin(), first.end(), red.begin(), red.end())) << "the archiver made no full PK3";
    // Any other entry must be a folder entry.
    for (const auto& name : first)
        EXPECT_TRUE(red.count(name) || name.back() == '/') << "unexpected entry " << name;
    EXPECT_EQ(entryBytes(pk3, "botfiles/bots/red_c.c"), characteristics);
    EXPECT_EQ(entryBytes(pk3, "scripts/red.bot"),
              "{\r\n\tname       red\r\n\tmodel      walker/red\r\n\taifile     bots/red_c.c\r\n}\r\n");
    EXPECT_EQ(entryBytes(pk3, "models/players/walker/icon_red.tga"), slurp(joinPath(model, "red_icon.tga")));

    // The second skin: the bot screen cancelled, added to the first skin's PK3.
    linkImages("walker", "blue", {"BLUE_HEAD.JPG", "blue_body.jpg"});
    // The bot screen cancelled: no bot files for blue.
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command2"); });
    // The second skin goes into the first skin's archive, chosen on this screen.
    whenShown("pakchoice", [](ui::Screen& chooser) {
        test::child<ui::FileList>(chooser, "File1")->setFileName("skin_red.pk3");
        test::press(chooser, "Command1");
    });
    finish("red_icon.tga", {"Check1"}, "Option2");
    EXPECT_TRUE(messages().empty());
    // No screen is left open and the program has ended.
    EXPECT_TRUE(open().isEmpty());
    EXPECT_TRUE(ended) << "without \"Create another skin\" the program ends";
    EXPECT_FALSE(fs::exists(joinPath(bots, "blue_c.c")));

    const auto blueReadme = splitLines(slurp(joinPath(model, "readme_blue.txt")));
    // Ten lines without the bot section; the last is empty because no description was asked for.
    ASSERT_EQ(blueReadme.size(), 10u) << "no bot section";
    EXPECT_EQ(blueReadme[2], "Skin:    blue");
    EXPECT_EQ(blueReadme[9], "") << "Describe was not asked for";
    // The list for the second run names only the blue files, which are added to the existing PK3.
    EXPECT_EQ(slurp(joinPath(game, "zipfilelist")), "models\\players\\walker\\BLUE_HEAD.JPG\r\n"
                                                    "models\\players\\walker\\blue_body.jpg\r\n"
                                                    "models\\players\\walker\\head_blue.skin\r\n"
                                                    "models\\players\\walker\\upper_blue.skin\r\n"
                                                    "models\\players\\walker\\lower_blue.skin\r\n"
                                                    "models\\players\\walker\\readme_blue.txt\r\n"
                                                    "models\\players\\walker\\icon_blue.*\r\n");

    Names both = red;
    for (const char* name : {"models/players/walker/BLUE_HEAD.JPG", "models/players/walker/blue_body.jpg",
                             "models/players/walker/head_blue.skin", "models/players/walker/upper_blue.skin",
                             "models/players/walker/lower_blue.skin", "models/players/walker/readme_blue.txt",
                             "models/players/walker/icon_blue.tga"})
        both.insert(name);
    // The first skin's entries stay beside the second's.
    const Names second = waitForEntries(pk3, both);
    EXPECT_TRUE(std::includes(second.begin(), second.end(), both.begin(), both.end()))
        << "the PK3 keeps the first skin beside the second";
    for (const auto& name : second)
        EXPECT_TRUE(both.count(name) || name.back() == '/') << "unexpected entry " << name;
    // No archive is made under the second skin's name.
    EXPECT_FALSE(fs::exists(joinPath(game, "skin_blue.pk3")));
}

// The same picture as a run-length TGA of its depth, rows in the file's order.
std::string runLengthCopy(const std::string& tga, const std::string& path)
{
    // Rows are read and written in the file's own order, so the origin stays as it was.
    TgaRowReader reader(tga, path);
    const TgaInfo& info = reader.info();
    // Depth 32 stays 32; anything else is written as 24.
    TgaWriter writer(info.width, info.height, info.bits == 32 ? 32 : 24, true);
    // Room for four bytes per pixel whatever the depth.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
    for (int y = 0; y < info.height; ++y) {
        reader.readRow(y, row.data());
        writer.putRow(row.data());
    }
    return writer.take();
}

// A real model of the game, so that the server can load what the wizard packed.
TEST_F(EndToEnd, ASkinAndBotOnARealModelForTheEngineCheck)
{
    const std::string pak = "/usr/share/games/openarena/baseoa/pak2-players.pk3";
    // Skips when the installed archive lacks this model.
    if (entryBytes(pak, "models/players/major/head.tga") == "<missing>")
        GTEST_SKIP() << "OpenArena's player models are not installed";
    const std::string model = joinPath(game, "models", "players", "major");
    fs::create_directories(model);
    // The game's own images under new names, so the skin uses its own files.
    for (const char* part : {"head", "torso", "lower"})
        writeBytes(joinPath(model, std::string("fl_") + part + ".tga"),
                   entryBytes(pak, std::string("models/players/major/") + part + ".tga"));
    // The torso saved run-length, as many editors save it: its team copies stay run-length, and
    // the real client draws them from the PK3.
    const std::string torso = joinPath(model, "fl_torso.tga");
    // The torso rewritten run-length in place.
    writeBytes(torso, runLengthCopy(slurp(torso), torso));
    writeBytes(joinPath(model, "icon_default.tga"), entryBytes(pak, "models/players/major/icon_default.tga"));
    // The template for this model comes from the engine test folder.
    fs::copy_file(fs::path(FL_SOURCE_DIR) / "tests" / "engine" / "major.cfg",
                  fs::path(start.path()) / "cfgfiles" / "major.cfg");

    const std::string skin = "Fennerwiz";
    runSetup();
    linkImages("major", skin, {"fl_head.tga", "fl_torso.tga", "fl_lower.tga"});
    whenShown("bot", [](ui::Screen& bot) {
        test::child<QSlider>(bot, "Slider1")->setValue(8);
        test::press(bot, "Command1");
    });
    // With team colours, which the engine checks draw in team games.
    finish("icon_default.tga", {"Check1", "Check5"}, "Option1");
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(ended);

    const std::string pk3 = joinPath(game, "skin_" + skin + ".pk3");
    // A sample of the entries, among them the team colour variants made from the skin's images.
    const Names wanted{"botfiles/bots/Fennerwiz_c.c",
                       "models/players/major/fl_head.tga",
                       "models/players/major/icon_Fennerwiz.tga",
                       "models/players/major/upper_Fennerwiz.skin",
                       "models/players/major/Fennerwiz/head_blue.skin",
                       "models/players/major/fl_torso_red.tga",
                       "models/players/major/Fennerwiz/icon_red.tga",
                       "models/players/major/lower_Fennerwiz_blue.skin",
                       "scripts/Fennerwiz.bot"};
    const Names names = waitForEntries(pk3, wanted);
    ASSERT_TRUE(std::includes(names.begin(), names.end(), wanted.begin(), wanted.end()));
    // Byte 2 of a TGA header is the image type, 10 being run-length true colour.
    EXPECT_EQ(entryBytes(pk3, "models/players/major/fl_torso_red.tga").at(2), 10) << "a run-length TGA";

    // The folder is emptied first, so the engine check finds this run's files alone.
    const fs::path out(FL_WIZARD_OUTPUT);
    fs::remove_all(out);
    fs::create_directories(out);
    fs::copy_file(pk3, out / ("skin_" + skin + ".pk3"));
    fs::copy_file(joinPath(model, "readme_" + skin + ".txt"), out / ("readme_" + skin + ".txt"));
}

// Kyonshi draws most of its images through shaders: the sleeves and the dress see-through and
// two-sided, the hair alpha-tested, the body with an environment map. The same skin made twice
// through the screens, with "Keep the model's effects (shaders)" on and off, each image entry
// given its own copy of the image its original draws (found through "Copy originals"): the PK3s
// go to FL_EFFECTS_OUTPUT for the real client, which draws them alone.
TEST_F(EndToEnd, KyonshiWithAndWithoutTheModelsEffectsForTheEngineCheck)
{
    const std::string pak = "/usr/share/games/openarena/baseoa/pak2-players.pk3";
    if (entryBytes(pak, "models/players/kyonshi/icon_default.tga") == "<missing>")
        GTEST_SKIP() << "OpenArena's player models are not installed";
    // The patch archives are linked into the game folder beside the player models, so the wizard
    // finds what the game reads.
    for (const char* other : {"pak6-patch085.pk3", "pak6-patch088.pk3"})
        fs::create_symlink(joinPath("/usr/share/games/openarena/baseoa", other), joinPath(game, other));
    fs::create_symlink(pak, joinPath(game, "pak2-players.pk3"));
    const std::string model = joinPath(game, "models", "players", "kyonshi");
    fs::create_directories(model);
    writeBytes(joinPath(model, "fxicon.tga"), entryBytes(pak, "models/players/kyonshi/icon_default.tga"));
    runSetup();

    const auto makeSkin = [&](const std::string& skin, bool effects) {
        control<ui::DirList>("Mainform", "Dir1")->setPath(model);
        control<QLineEdit>("Mainform", "Text1")->setText(QString::fromStdString(skin));
        click("Mainform", "Command1");
        ASSERT_EQ(open(), QStringList{"Addimage"}) << (messages().empty() ? "" : messages()[0].text);
        // The sleeve names the image it draws.
        messages().clear();
        // Command3 copies the originals; the message must not say that an original is missing.
        click("Addimage", "Command3");
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text.find("Not in the game"), std::string::npos) << messages()[0].text;
        messages().clear();
        bool sleeveSeen = false;
        // Bounded at 16 prompts, the template's limit of image lines.
        for (int prompt = 0; open() == QStringList{"Addimage"} && prompt < 16; ++prompt) {
            const std::string original = control<QLabel>("Addimage", "Label2")->text().toStdString();
            sleeveSeen = sleeveSeen
                         || original.find("sleeve: a shader of the model, drawing torso.tga blended and two-sided")
                                != std::string::npos;
            // "Original: torso.tga, 256x256 TGA (in ...)": each entry paints its own copy of it.
            const auto from = original.find("Original: ") + 10;
            // The text after "Original: " up to the comma, the original's file name; 10 is the
            // length of "Original: ".
            const std::string name = original.substr(from, original.find(',', from) - from);
            // Example: the skin "Fennerfx" at prompt 2 gets Fennerfx_e2.tga, a copy of its own.
            const std::string copy = skin + "_e" + std::to_string(prompt) + ".tga";
            fs::copy_file(joinPath(model, originalCopyName(skin, name)), joinPath(model, copy));
            // Setting the path again refreshes the list, so the copy just made is shown.
            control<ui::FileList>("Addimage", "File1")->setPath(model);
            control<ui::FileList>("Addimage", "File1")->setFileName(copy);
            click("Addimage", "Command1");
        }
        EXPECT_TRUE(sleeveSeen);
        ASSERT_EQ(open(), QStringList{"Final"});
        control<ui::FileList>("Final", "File1")->setFileName("fxicon.tga");
        // Check6 is set to the effects flag, the only difference between the two skins.
        control<QCheckBox>("Final", "Check6")->setChecked(effects);
        control<QCheckBox>("Final", "Check3")->setChecked(true);
        control<QRadioButton>("Final", "Option1")->setChecked(true);
        click("Final", "Command1");
        // Lets the archiver's run and the screens settle before the checks.
        settle();
        // The streamed message is built only on failure, so messages()[0] is read only when there
        // is a message.
        EXPECT_TRUE(messages().empty()) << messages()[0].text;
        ASSERT_EQ(open(), QStringList{"Mainform"});
    };
    makeSkin("Fennerfx", true);
    makeSkin("Fennerplain", false);

    const std::string effects = joinPath(game, "skin_Fennerfx.pk3");
    const Names withScript =
        waitForEntries(effects, {"models/players/kyonshi/icon_Fennerfx.tga", "scripts/Fennerfx.shader"});
    ASSERT_TRUE(withScript.count("scripts/Fennerfx.shader"));
    const std::string script = entryBytes(effects, "scripts/Fennerfx.shader");
    // The shader script keeps the two-sided drawing and the alpha test of the model's shaders.
    EXPECT_NE(script.find("cull disable"), std::string::npos) << script;
    EXPECT_NE(script.find("alphaFunc GE128"), std::string::npos) << script;
    // If the wizard gave a summary, the first one names the shader script.
    EXPECT_TRUE(summaries.empty() || summaries.front().find("scripts/Fennerfx.shader") != std::string::npos)
        << summaries.front();
    const std::string plain = joinPath(game, "skin_Fennerplain.pk3");
    const Names without = waitForEntries(plain, {"models/players/kyonshi/icon_Fennerplain.tga"});
    // With effects off, no shader script goes into the archive or the game folder.
    EXPECT_FALSE(without.count("scripts/Fennerplain.shader"));
    EXPECT_FALSE(fs::exists(joinPath(game, "scripts", "Fennerplain.shader")));

    const fs::path out(FL_EFFECTS_OUTPUT);
    fs::remove_all(out);
    fs::create_directories(out);
    fs::copy_file(effects, out / "skin_Fennerfx.pk3");
    fs::copy_file(plain, out / "skin_Fennerplain.pk3");
}

// Recolours a TGA: red and blue swap, so that the painted copy differs from the game's own.
std::string repainted(const std::string& tga, const std::string& path)
{
    Image image = decodeTga(tga, path, TgaRows::Declared);
    // Swaps bytes 0 and 2 of each four-byte pixel; the bound stops before a partial pixel at the
    // end.
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        std::swap(image.rgba[i], image.rgba[i + 2]);
    return encodeTga(image);
}

// A user's first skin on Debian's OpenArena with nothing unpacked: the game in the drive list,
// sarge only in the game's PK3s, its template made at Next, its originals copied out and painted
// over, an icon from another folder, the PK3 and a bot. The PK3 goes to FL_STOCK_OUTPUT for the
// real client and server, which load it alone.
TEST_F(EndToEnd, StockOpenArenaSargeFromAFreshHomeWithNothingUnpacked)
{
    const std::string install = "/usr/share/games/openarena/baseoa";
    const std::string pak = joinPath(install, "pak0.pk3");
    if (entryBytes(pak, "models/players/sarge/icon_default.tga") == "<missing>")
        GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data)";
    const std::string skin = "Fennerstock";
    const std::string own = joinPath(home.path(), ".openarena", "baseoa");
    const std::string model = joinPath(own, "models", "players", "sarge");
    // The home starts with no own game folder; Setup must make it.
    ASSERT_FALSE(fs::exists(joinPath(home.path(), ".openarena")));

    // Setup: the drive list's entry for the game makes and opens the own folder.
    StartUp(screens.state(), screens);
    ASSERT_EQ(open(), QStringList{"Setup"});
    auto* drive = control<ui::DriveList>("Setup", "Drive1");
    // The drive list's entry for the game, found by its shown text.
    const int openArena = drive->findText("OpenArena (~/.openarena/baseoa)");
    ASSERT_GE(openArena, 0);
    drive->setCurrentIndex(openArena);
    // The signal is emitted by hand, as a user's choice would emit it.
    emit drive->activated(openArena);
    settle();
    control<ui::DirList>("Setup", "Dir2")->setPath(start.path());
    control<QLineEdit>("Setup", "Text1")->setText("Ann Painter");
    click("Setup", "Command1");
    ASSERT_EQ(open(), QStringList{"Mainform"}) << (messages().empty() ? "" : messages()[0].text);
    // The own folder becomes the game folder.
    EXPECT_EQ(screens.state().Baseq3Path, own);

    // Model selection: sarge is listed though only the PK3s hold it; Next makes its folder and
    // its template.
    auto* models = control<ui::DirList>("Mainform", "Dir1");
    ASSERT_EQ(models->path(), joinPath(own, "models", "players"));
    QTreeWidgetItem* sarge = nullptr;
    // Looks among the children of the selected folder for the model, which exists only in the
    // game's archives.
    for (int i = 0; models->currentItem() && i < models->currentItem()->childCount(); ++i) {
        if (models->currentItem()->child(i)->text(0) == "sarge")
            sarge = models->currentItem()->child(i);
    }
    ASSERT_NE(sarge, nullptr);
    EXPECT_TRUE(ui::DirList::shownAsMissing(sarge));
    // Choosing the model as a user would by double-clicking.
    emit models->itemDoubleClicked(sarge, 0);
    control<QLineEdit>("Mainform", "Text1")->setText(QString::fromStdString(skin));
    click("Mainform", "Command1");
    ASSERT_EQ(open(), QStringList{"Addimage"}) << (messages().empty() ? "" : messages()[0].text);
    EXPECT_TRUE(messages().empty());
    // Next made the model's template in cfgfiles.
    EXPECT_TRUE(fs::is_regular_file(joinPath(start.path(), "cfgfiles", "sarge.cfg")));

    // The image screen: the original's size and type, then copies of the originals to paint over.
    const QString original = control<QLabel>("Addimage", "Label2")->text();
    EXPECT_TRUE(original.contains("enkiskin.tga") && original.contains("TGA")) << original.toStdString();
    click("Addimage", "Command3");
    // The copy name as Copy originals makes it from the skin name and the original's path.
    const std::string copyName = originalCopyName(skin, "models/players/grism/enkiskin.tga");
    const std::string copy = joinPath(model, copyName);
    // The wizard says where the copy went.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Copied into " + model + ", to paint over: " + copyName + ".");
    messages().clear();
    // a == b rather than ASSERT_EQ keeps a failure from printing both images' bytes.
    ASSERT_TRUE(slurp(copy) == entryBytes(pak, "models/players/grism/enkiskin.tga")) << "a copy of the original";
    // Repainted, so the archive's entry can be told apart from the game's original.
    writeBytes(copy, repainted(slurp(copy), copy));
    int prompts = 0;
    // Every prompt takes the same painted copy; at most 10 prompts.
    while (open() == QStringList{"Addimage"} && prompts < 10) {
        control<ui::FileList>("Addimage", "File1")->setFileName(copyName);
        click("Addimage", "Command1");
        ++prompts;
    }
    ASSERT_EQ(open(), QStringList{"Final"});

    // Finish: an icon painted elsewhere, brought in by the file dialog; the PK3 and a bot.
    test::TempDir painted;
    const std::string icon = joinPath(painted.path(), "Fennerstock_icon.tga");
    writeBytes(icon, repainted(entryBytes(pak, "models/players/sarge/icon_default.tga"), icon));
    chooser->answers = {icon};
    // Command3 on the Finish screen brings in the icon through the file dialog.
    click("Final", "Command3");
    ASSERT_TRUE(messages().empty()) << messages()[0].text;
    whenShown("bot", [](ui::Screen& bot) { test::press(bot, "Command1"); });
    finish("Fennerstock_icon.tga", {"Check1"}, "Option1");
    EXPECT_TRUE(messages().empty()) << messages()[0].text;
    EXPECT_TRUE(ended);

    // The PK3 goes into the own game folder.
    const std::string pk3 = joinPath(own, "skin_" + skin + ".pk3");
    const Names wanted{"botfiles/bots/Fennerstock_c.c",
                       "scripts/Fennerstock.bot",
                       "models/players/sarge/" + copyName,
                       "models/players/sarge/icon_Fennerstock.tga",
                       "models/players/sarge/head_Fennerstock.skin",
                       "models/players/sarge/upper_Fennerstock.skin",
                       "models/players/sarge/lower_Fennerstock.skin"};
    const Names names = waitForEntries(pk3, wanted);
    ASSERT_TRUE(std::includes(names.begin(), names.end(), wanted.begin(), wanted.end()));
    EXPECT_TRUE(entryBytes(pk3, "models/players/sarge/" + copyName) == slurp(copy));
    // The copy in the archive is the painted one, not the original.
    EXPECT_FALSE(slurp(copy) == entryBytes(pak, "models/players/grism/enkiskin.tga")) << "painted over";
    EXPECT_TRUE(entryBytes(pk3, "models/players/sarge/icon_Fennerstock.tga") == slurp(icon));
    EXPECT_NE(entryBytes(pk3, "models/players/sarge/head_Fennerstock.skin").find("models/players/sarge/" + copyName),
              std::string::npos);

    const fs::path out(FL_STOCK_OUTPUT);
    // Emptied first, so the client and server load this PK3 alone.
    fs::remove_all(out);
    fs::create_directories(out);
    fs::copy_file(pk3, out / ("skin_" + skin + ".pk3"));
}

namespace {

// Acts on the archiver's progress box once it shows.
void whenProgressShown(std::function<void(QProgressDialog&)> act)
{
    // Polls the top-level windows every 10 ms while the event loop runs; once a visible progress
    // box shows, it stops and deletes its timer and acts once.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(window);
            if (progress && progress->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(*progress);
                return;
            }
        }
    });
    timer->start(10);
}

// An uncompressed 24-bit TGA of noise, which deflate cannot shrink.
std::string noiseTga(int width, int height)
{
    // Type 2 is uncompressed true colour, depth 24 at byte 16. The fixed seed gives the same noise
    // every run: 256 by 512 pixels make 393216 bytes after the header.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 24;
    std::mt19937 random(5);
    for (int i = 0; i < width * height * 3; ++i)
        bytes += static_cast<char>(random());
    return bytes;
}

// The files of skin red made by CREATE_AGAIN, without folder entries.
const Names kRedOnly{"models/players/walker/red_head.tga",   "models/players/walker/red_body.tga",
                     "models/players/walker/head_red.skin",  "models/players/walker/upper_red.skin",
                     "models/players/walker/lower_red.skin", "models/players/walker/icon_red.tga"};
// The same skin name, painted again with the blue images.
const Names kRepainted{"models/players/walker/BLUE_HEAD.JPG",  "models/players/walker/blue_body.jpg",
                       "models/players/walker/head_red.skin",  "models/players/walker/upper_red.skin",
                       "models/players/walker/lower_red.skin", "models/players/walker/icon_red.tga"};

// The file entries of an archive, without its folder entries.
Names files(const std::string& archive)
{
    // Leaves out names ending with '/', so an archiver's folder entries do not affect the
    // comparisons.
    Names names;
    for (const auto& name : entries(archive)) {
        if (name.back() != '/')
            names.insert(name);
    }
    return names;
}

// The archive holds this skin alone.
const ui::RecordedMessages::Message kExistsQuestion{
    "PK3 file exists", "skin_red.pk3 is already in the game folder and holds nothing but this skin. Replace it with "
                       "a new archive that holds only this skin, or add this skin to it?"};
// The archive holds the images of this skin that it no longer uses.
const ui::RecordedMessages::Message kRepaintedQuestion{
    "PK3 file exists", "skin_red.pk3 is already in the game folder. Besides this skin it holds 2 other files.\n\n"
                       "Replace makes a new archive that holds only this skin, and they are lost. Add puts this skin "
                       "into the archive and keeps them."};

} // namespace

// Presses Create on the Finish screen with the icon, "Create PK3" and "Create another skin".
#define CREATE_AGAIN()                                                                                                 \
    do {                                                                                                               \
        control<ui::FileList>("Final", "File1")->setFileName("red_icon.tga");                                          \
        control<QRadioButton>("Final", "Option1")->setChecked(true);                                                   \
        control<QCheckBox>("Final", "Check3")->setChecked(true);                                                       \
        click("Final", "Command1");                                                                                    \
    } while (false)

TEST_F(EndToEnd, AnExistingPk3OfTheSameNameIsReplacedOrAddedToAsAsked)
{
    // The example game copied in; the first Create makes the archive while there is none, and asks
    // nothing.
    fs::copy(fs::path(FL_SOURCE_DIR) / "examples" / "baseq3", game, fs::copy_options::recursive);
    const std::string pk3 = joinPath(game, "skin_red.pk3");
    runSetup();
    linkImages("walker", "red", {"red_head.tga", "red_body.tga"});
    CREATE_AGAIN();
    ASSERT_TRUE(messages().empty()) << "no question while there is no PK3";
    ASSERT_EQ(files(pk3), kRedOnly);

    struct Step {
        const char* what;
        int answer;
        Names stored;
    };
    Names both = kRedOnly;
    both.insert(kRepainted.begin(), kRepainted.end());
    // Two red images are no longer used once the skin is repainted blue, which is why the question
    // speaks of 2 other files.
    const Step steps[] = {
        {"Cancel keeps the archive and the screen", 2, kRedOnly},
        {"a closed question is a Cancel", -1, kRedOnly},
        {"Add, which Return presses, keeps the earlier images beside the new ones", test::kPressReturn, both},
        {"Replace holds only this skin", 0, kRepainted},
    };
    bool onFinal = false;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        messages().clear();
        // After a Cancel the Finish screen is still open, so the images are not linked again.
        if (!onFinal)
            linkImages("walker", "red", {"BLUE_HEAD.JPG", "blue_body.jpg"});
        const std::string before = slurp(pk3);
        recorded->answers = {step.answer};
        CREATE_AGAIN();
        // The question is asked every time, because the archive holds images this skin no longer
        // uses.
        EXPECT_EQ(messages(), std::vector<ui::RecordedMessages::Message>{kRepaintedQuestion});
        EXPECT_EQ(files(pk3), step.stored);
        // Cancel and a closed question leave the Finish screen open; Replace, 1 and Return go on
        // to model selection.
        onFinal = step.answer != 0 && step.answer != 1 && step.answer != test::kPressReturn;
        EXPECT_EQ(open(), QStringList{onFinal ? "Final" : "Mainform"});
        // On Cancel the archive's bytes are unchanged.
        if (onFinal)
            EXPECT_TRUE(slurp(pk3) == before) << "the archive changed";
    }
    // Entry by entry: the new archive holds this skin's files as they are on disk.
    for (const auto& name : kRepainted)
        EXPECT_TRUE(entryBytes(pk3, name) == slurp(joinPath(game, name))) << name;
    // After Replace the head skin names the blue image.
    EXPECT_EQ(entryBytes(pk3, "models/players/walker/head_red.skin"),
              "headmesh,models/players/walker/BLUE_HEAD.JPG\r\nhatmount,\r\n");
}

TEST_F(EndToEnd, AFailingArchiverIsOneFileErrorAndTheWizardStaysUsable)
{
    fs::copy(fs::path(FL_SOURCE_DIR) / "examples" / "baseq3", game, fs::copy_options::recursive);
    const std::string pk3 = joinPath(game, "skin_red.pk3");
    const std::string image = joinPath(game, "models", "players", "walker", "red_body.tga");
    runSetup();
    linkImages("walker", "red", {"red_head.tga", "red_body.tga"});
    CREATE_AGAIN();
    ASSERT_TRUE(messages().empty());
    const std::string made = slurp(pk3);

    // A listed image vanishes before Create: no new archive, the old one stays.
    linkImages("walker", "red", {"red_head.tga", "red_body.tga"});
    const std::string kept = slurp(image);
    fs::remove(image);
    // Replace for the question, which is the one asked since the archive holds only this skin.
    recorded->answers = {0};
    CREATE_AGAIN();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], kExistsQuestion);
    EXPECT_EQ(messages()[1].title, "File error");
    EXPECT_NE(messages()[1].text.find("Path: " + pk3), std::string::npos) << messages()[1].text;
    // The reason carries the archiver's own output, naming the missing image and the archive left
    // as it was.
    EXPECT_NE(messages()[1].text.find("Reason: wzzip: models/players/walker/red_body.tga: nothing matches\n"
                                      "wzzip: skin_red.pk3: not replaced"),
              std::string::npos)
        << "[" << messages()[1].text << "]";
    // The failed run leaves the earlier archive byte for byte.
    EXPECT_TRUE(slurp(pk3) == made) << "the old archive changed";
    EXPECT_EQ(open(), QStringList{"Final"});

    // Still usable: with the image back, Create again makes the archive.
    writeBytes(image, kept);
    messages().clear();
    recorded->answers = {0};
    CREATE_AGAIN();
    EXPECT_EQ(messages(), std::vector<ui::RecordedMessages::Message>{kExistsQuestion});
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(files(pk3), kRedOnly);
}

TEST_F(EndToEnd, AFullDiskIsOneFileErrorAndTheOldPk3StaysIntact)
{
    // The game folder on a small file system of its own.
    const std::string small = gameRoot.make("small");
    // Mounting needs root, so the test skips without it.
    if (test::runProgram({"mount", "-t", "tmpfs", "-o", "size=600k", "tmpfs", small}).status != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here (needs root)";
    // Unmounts when the test leaves, also after a failed assertion.
    struct Unmount {
        std::string path;
        ~Unmount() { test::runProgram({"umount", path}); }
    } unmount{small};
    game = joinPath(small, "baseq3");
    fs::copy(fs::path(FL_SOURCE_DIR) / "examples" / "baseq3", game, fs::copy_options::recursive);
    const std::string pk3 = joinPath(game, "skin_red.pk3");
    runSetup();
    linkImages("walker", "red", {"red_head.tga", "red_body.tga"});
    CREATE_AGAIN();
    ASSERT_TRUE(messages().empty());
    const std::string made = slurp(pk3);

    // An image that deflate cannot shrink, larger than the room that is left for a new archive.
    writeBytes(joinPath(game, "models", "players", "walker", "red_body.tga"), noiseTga(256, 512));
    // Linking the images again after the body image was replaced by noise.
    linkImages("walker", "red", {"red_head.tga", "red_body.tga"});
    recorded->answers = {1};
    CREATE_AGAIN();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].title, "File error");
    // The error reports the full disk.
    EXPECT_NE(messages()[1].text.find("No space left on device"), std::string::npos) << messages()[1].text;
    EXPECT_TRUE(slurp(pk3) == made) << "the old archive changed";
    EXPECT_EQ(open(), QStringList{"Final"});
    // No temporary file of the archiver is left in the game folder.
    for (const auto& entry : fs::directory_iterator(game))
        EXPECT_EQ(entry.path().filename().string().find("wzzip-"), std::string::npos)
            << "left behind: " << entry.path();
}

TEST_F(EndToEnd, CancelStopsTheArchiverAndKeepsTheScreen)
{
    fs::copy(fs::path(FL_SOURCE_DIR) / "examples" / "baseq3", game, fs::copy_options::recursive);
    // An archiver that would take long: it notes its process and waits.
    const std::string archiver = joinPath(start.path(), "wzzip");
    fs::rename(archiver, archiver + ".real");
    // The script writes its process id and exec keeps that id for the sleep, so the id in the file
    // is the process to stop.
    start.write("wzzip", "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n");
    // Made executable for the owner.
    fs::permissions(archiver, fs::perms::owner_all);
    runSetup();
    linkImages("walker", "red", {"red_head.tga", "red_body.tga"});
    bool cancelled = false;
    whenProgressShown([&](QProgressDialog& progress) {
        EXPECT_EQ(progress.labelText(), "Packing skin_red.pk3...");
        // Cancel once the archiver runs.
        QElapsedTimer clock;
        clock.start();
        // Waits up to 10 s for the archiver to start, then a little longer before cancelling.
        while (!fs::exists(archiver + ".pid") && clock.elapsed() < 10000)
            QThread::msleep(10);
        QThread::msleep(50);
        cancelled = true;
        auto* cancel = progress.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    QElapsedTimer clock;
    clock.start();
    CREATE_AGAIN();
    EXPECT_TRUE(cancelled);
    // Far less than the script's 60 s sleep: the cancel stopped it.
    EXPECT_LT(clock.elapsed(), 30000) << "the archiver was not stopped";
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Final"});
    const int pid = std::stoi(slurp(archiver + ".pid"));
    // kill with signal 0 only tests that the process exists; a failure means it is gone.
    EXPECT_NE(::kill(pid, 0), 0) << "the archiver still runs";

    // Create again, with the real archiver.
    fs::rename(archiver + ".real", archiver);
    // The real archiver is back; Create makes the archive of the red skin alone.
    CREATE_AGAIN();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(files(joinPath(game, "skin_red.pk3")), kRedOnly);
}

// One skin name on three of the game's models, as an author makes skins in a row: the second and
// third are asked about at Next, each skin keeps its own bot under its own name, the archive of
// that name gathers them without losing one, and the last skin, without a bot, is not held to
// another skin's.
TEST_F(EndToEnd, OneSkinNameOnThreeModelsKeepsEachSkinsBot)
{
    const std::string pak = "/usr/share/games/openarena/baseoa/pak2-players.pk3";
    if (entryBytes(pak, "models/players/kyonshi/icon_default.tga") == "<missing>")
        GTEST_SKIP() << "OpenArena's player models are not installed";
    // The game folder sees the player models' archive through a link.
    fs::create_symlink(pak, joinPath(game, "pak2-players.pk3"));
    for (const char* model : {"major", "smarine", "kyonshi"}) {
        fs::create_directories(joinPath(game, "models", "players", model));
        writeBytes(joinPath(game, "models", "players", model, "paint.tga"),
                   entryBytes(pak, std::string("models/players/") + model + "/icon_default.tga"));
    }
    const std::string pk3 = joinPath(game, "skin_rusty.pk3");
    runSetup();

    // Next with the name, the question answered, every image and the icon "paint.tga".
    const auto makeSkin = [&](const char* model, int answer, const char* bot) {
        // The first answer goes to the question at Next; the Return for the archive's question is
        // queued after it.
        recorded->answers = {answer};
        control<ui::DirList>("Mainform", "Dir1")->setPath(joinPath(game, "models", "players", model));
        control<QLineEdit>("Mainform", "Text1")->setText("rusty");
        click("Mainform", "Command1");
        for (int prompt = 0; open() == QStringList{"Addimage"} && prompt < 10; ++prompt) {
            control<ui::FileList>("Addimage", "File1")->setFileName("paint.tga");
            click("Addimage", "Command1");
        }
        ASSERT_EQ(open(), QStringList{"Final"}) << model;
        control<ui::FileList>("Final", "File1")->setFileName("paint.tga");
        // Check1 is set only when a bot name is given.
        control<QCheckBox>("Final", "Check1")->setChecked(bot != nullptr);
        control<QCheckBox>("Final", "Check3")->setChecked(true);
        control<QRadioButton>("Final", "Option1")->setChecked(true);
        if (bot) {
            whenShown("bot", [bot](ui::Screen& screen) {
                test::child<QLineEdit>(screen, "Text1")->setText(bot);
                test::press(screen, "Command1");
                // Still shown after Create means the name was refused; Command2 closes the screen
                // without a bot.
                if (screen.isVisible()) // refused: the author's next name
                    test::press(screen, "Command2");
            });
        }
        recorded->answers.push_back(test::kPressReturn); // to the archive's question, if asked
        click("Final", "Command1");
        settle();
    };

    // -1 for a question that the first skin is not asked.
    makeSkin("major", -1, "rusty");
    ASSERT_TRUE(messages().empty()) << messages()[0].text;
    ASSERT_EQ(open(), QStringList{"Mainform"});

    // The second: asked at Next; the bot's name is the first skin's bot's, so it is refused and
    // another is given.
    makeSkin("smarine", 0, "rusty");
    ASSERT_GE(messages().size(), 2u);
    EXPECT_EQ(messages()[0].text,
              "rusty is already a skin of major, with a bot and skin_rusty.pk3: use it again for smarine?");
    EXPECT_EQ(messages()[1].title, "Invalid bot name");
    // The refusal names the existing bot and the skin it wears.
    EXPECT_EQ(messages()[1].text.rfind("The game already has a bot called rusty, wearing major/rusty", 0), 0u)
        << messages()[1].text;
    // The refused screen was cancelled, so Create went on without a bot: do the skin again with
    // a name of its own.
    messages().clear();
    // Again with the same skin name, now with a bot name of its own.
    makeSkin("smarine", 0, "rusty2");
    ASSERT_EQ(open(), QStringList{"Mainform"});
    ASSERT_EQ(messages().size(), 2u) << messages().back().text;
    EXPECT_EQ(messages()[1].title, "PK3 file exists");
    EXPECT_NE(messages()[1].text.find("the skin major/rusty, the bot rusty"), std::string::npos) << messages()[1].text;
    // Return picks the question's choice at index 1.
    EXPECT_EQ(messages()[1].returnChoice, 1);
    EXPECT_EQ(slurp(joinPath(game, "scripts", "rusty.bot")),
              "{\r\n\tname       rusty\r\n\tmodel      major/rusty\r\n\taifile     bots/rusty_c.c\r\n}\r\n")
        << "the first skin keeps its bot";
    EXPECT_EQ(slurp(joinPath(game, "scripts", "rusty2.bot")),
              "{\r\n\tname       rusty2\r\n\tmodel      smarine/rusty\r\n\taifile     bots/rusty2_c.c\r\n}\r\n");
    // Both bots and both skins are in the archive.
    const Names both = waitForEntries(pk3, {"scripts/rusty.bot", "scripts/rusty2.bot"});
    for (const char* name :
         {"scripts/rusty.bot", "botfiles/bots/rusty_c.c", "models/players/major/upper_rusty.skin", "scripts/rusty2.bot",
          "botfiles/bots/rusty2_c.c", "models/players/smarine/upper_rusty.skin"})
        EXPECT_TRUE(both.count(name)) << "Return added to the archive; missing " << name;

    // The third, without a bot: the check holds it to no other skin's bot.
    messages().clear();
    makeSkin("kyonshi", 0, nullptr);
    ASSERT_EQ(open(), QStringList{"Mainform"});
    ASSERT_EQ(messages().size(), 2u) << messages().back().text;
    EXPECT_EQ(messages()[0].text, "rusty is already a skin of major and smarine, with 2 bots and skin_rusty.pk3: use "
                                  "it again for kyonshi?");
    EXPECT_EQ(messages()[1].title, "PK3 file exists") << "no errors of another skin's bot: " << messages()[1].text;
    ASSERT_FALSE(summaries.empty());
    // The last skin's summary mentions no bot files and nothing left unchecked.
    EXPECT_EQ(summaries.back().find("botfiles"), std::string::npos) << summaries.back();
    EXPECT_EQ(summaries.back().find("not checked"), std::string::npos) << summaries.back();
}
