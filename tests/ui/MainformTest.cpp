/*
 * Exercises the skin wizard's model-selection screen ("Mainform") through the ModelSelection
 * fixture, which installs an example game and writes settings that point at it. Each test opens
 * the screen, drives its folder list, name box and buttons, and then checks three things: the
 * recorded message boxes, the shared state in screens.state(), and which screens are open. The
 * helpers near the end list the children of the open folder and snapshot a folder tree. Tests use
 * these snapshots to prove that Next made nothing, or made only a model's folder.
 */
#include "ui/Wizard.h"

#include "base/Platform.h"
#include "app/StartUp.h"
#include "game/Zips.h"
#include "support/Run.h"
#include "ui/Controls.h"
#include "ui/Mainform.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace fl;

namespace {

using Message = ui::RecordedMessages::Message;

// Fixture shared by every test below; the screens, start, home, recorded and message helpers it
// calls come from test::Wizard.
class ModelSelection : public test::Wizard {
protected:
    void SetUp() override
    {
        // game is the example game's folder and players its models/players folder, the path the
        // folder list is expected to open on by default.
        game = installExampleGame();
        players = joinPath(game, "models", "players");
        // The settings name this game, so the screen can open on it; tests that break the settings
        // call writeSettings again for each case.
        writeSettings(game);
    }

    void openMainform()
    {
        screens.showMainform();
        // A fatal failure here returns only from this helper, so the calling test carries on with
        // whatever screen is open.
        ASSERT_EQ(open(), QStringList{"Mainform"});
    }
    // Controls are looked up by screen and object name: Dir1 is the folder list, selectedmodel the
    // caption under it and Text1 the skin-name box.
    ui::DirList* dir() { return control<ui::DirList>("Mainform", "Dir1"); }
    QLabel* selected() { return control<QLabel>("Mainform", "selectedmodel"); }
    QLineEdit* name() { return control<QLineEdit>("Mainform", "Text1"); }
    // Types the skin into the name box and clicks Command1, the button that leads on to the
    // Addimage screen.
    void next(const std::string& skin)
    {
        name()->setText(QString::fromStdString(skin));
        click("Mainform", "Command1");
    }

    std::string game;
    std::string players;
};

// The caption is black while a model is chosen and red while it reads "None Selected".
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
    // The state's model name carries the same placeholder text as the caption.
    EXPECT_EQ(screens.state().ModelName, "None Selected");
    EXPECT_EQ(name()->text(), "");
}

TEST_F(ModelSelection, DeriveModelNameFollowsTheOpenFolder)
{
    // walker/sub is a folder inside a model, not a model of its own.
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
    // This reduces to branch.substr(players.size() + 1), cutting off as many characters as the
    // player folder plus one separator; with a 20-character players path and a 70-character
    // branch, tail is the last 49 characters.
    const std::string tail = branch.substr(branch.size() - (branch.size() - players.size() - 1));
    // Rows run in order and the caption carries over from one row to the next: the fourth row
    // keeps "walker" from the third, and the last keeps "walker/sub" while the state takes tail.
    const std::vector<Row> rows{
        {joinPath(players, "walker"), "walker", "walker", kBlack},
        {players, "None Selected", "None Selected", kRed},
        {joinPath(players, "walker"), "walker", "walker", kBlack},
        // Above the player folder: no "players" in the path, so the caption stays.
        {joinPath(game, "models"), "None Selected", "walker", kRed},
        {joinPath(players, "walker", "sub"), "walker/sub", "walker/sub", kBlack},
        {branch, tail, "walker/sub", kBlack},
    };
    // Each row moves the list and then checks the state, the caption text and its colour together.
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
    // The order of checks shows in the first cases: a folder with no template is refused before an
    // empty name is, and a folder inside a model is refused for its missing cfg file.
    const std::vector<Case> cases{
        // The missing template wins over the empty name.
        // No template can be made from a folder without a model's files, nor from a folder in a model.
        {joinPath(players, "untemplated"),
         "",
         {{"Not a player model",
           "untemplated is not a player model: the game has no model files for it (no head.md3, upper.md3 or "
           "lower.md3, no default skins), so no skin can be made for it. Choose another model; the list shows "
           "such folders greyed."}}},
        {joinPath(players, "walker", "sub"),
         "red",
         {{"Model config file not found",
           "Error encountered while trying to open cfgfiles/walker/sub.cfg\n\nNo template could be made from the "
           "model's files: it is a folder inside a model, not a model (walker/sub)"}}},
        {joinPath(players, "walker"), "", {{"No name", "Please type a name for your skin "}}},
        {players, "red", {{"No model", "Please select a model "}}},
        {joinPath(game, "models"), "red", {{"No model", "Please select a model "}}},
        {branch, "red", {}},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each case compares only the boxes it caused itself.
        messages().clear();
        dir()->setPath(c.folder);
        next(c.skin);
        EXPECT_EQ(messages(), c.shown) << c.folder;
        // Every case, the silent last one included, expects the screen to stay open.
        EXPECT_EQ(open(), QStringList{"Mainform"}) << c.folder;
    }
}

TEST_F(ModelSelection, SkinNamesThatWouldChangeAPathAreRefused)
{
    openMainform();
    dir()->setPath(joinPath(players, "walker"));
    // One name for each forbidden character, plus tab, newline and DEL as control characters.
    for (const std::string& bad :
         std::vector<std::string>{"a/b", "..\\x", "c:", "a*", "a?", "say \"hi\"", "<a", "b>", "a|b", "tab\tname",
                                  std::string("nl\nx"), std::string("del\x7f")}) {
        messages().clear();
        next(bad);
        EXPECT_EQ(messages(),
                  (std::vector<Message>{
                      {"Invalid name", "The skin name cannot contain \\ / : * ? \" < > | or control characters."}}))
            << bad;
        // A refused name is still kept in the state as typed.
        EXPECT_EQ(screens.state().SkinName, bad);
        EXPECT_EQ(open(), QStringList{"Mainform"});
    }
}

TEST_F(ModelSelection, SkinNamesTheGameCannotCarryAreRefusedNamingTheRule)
{
    // walker: models/players/walker/upper_<skin>.skin leaves 30 of the engine's 63 characters.
    const std::string anyOther = "Use only ASCII letters, digits, '-' and '_'.";
    // Each broken rule adds its own line, and anyOther always comes last; "a;b c" shows the
    // semicolon line before the blank line.
    const std::string blank =
        "The skin name holds a blank, which splits the name in the game's commands and bot entries.";
    const std::string semicolon =
        "The skin name holds a ';', which a player's settings refuse: the game shows the default model.";
    // The walker budget comes from the path: "models/players/walker/upper_" is 28 characters and
    // ".skin" is 5, so 63 - 33 = 30, and 31 x's makes 64.
    const struct {
        std::string skin;
        std::string text;
    } cases[] = {
        // A blank-only name was accepted once; the bot made from it could not be loaded.
        {" ", blank + "\n" + anyOther},
        {"Night Ops", blank + "\n" + anyOther},
        {"a;b", semicolon + "\n" + anyOther},
        {"50%", "The skin name holds a '%', which a player's settings turn into '.': the game looks for another "
                "skin.\n"
                    + anyOther},
        // Started with it on its command line, the game would quit at once.
        {"Fx+quit",
         "The skin name holds a '+', which the game's command line reads as the start of a new command.\n" + anyOther},
        {"caf\xc3\xa9", "The skin name holds a letter outside ASCII, which a player's settings damage: the game "
                        "shows the default model.\n"
                            + anyOther},
        {"a;b c", semicolon + "\n" + blank + "\n" + anyOther},
        {std::string(31, 'x'), "The skin name is too long for this model: models/players/walker/upper_"
                                   + std::string(31, 'x')
                                   + ".skin is over 63 characters and the game cannot find it.\nUse at most 30 "
                                     "characters for the walker model."},
    };
    openMainform();
    dir()->setPath(joinPath(players, "walker"));
    for (const auto& c : cases) {
        messages().clear();
        next(c.skin);
        EXPECT_EQ(messages(), (std::vector<Message>{{"Invalid name", c.text}})) << c.skin;
        // As with the path rules, the refused name stays in the state.
        EXPECT_EQ(screens.state().SkinName, c.skin);
        EXPECT_EQ(open(), QStringList{"Mainform"}) << c.skin;
    }
}

TEST_F(ModelSelection, TheLongestNameThatFitsIsAcceptedAndEnterInTheNameBoxClicksNext)
{
    // Thirty characters is exactly the walker budget, so this name is the longest one Next
    // accepts.
    openMainform();
    dir()->setPath(joinPath(players, "walker"));
    const std::string longest(30, 'x');
    name()->setText(QString::fromStdString(longest));
    // Escape is sent first to show that it does not close the screen.
    QTest::keyClick(name(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(open(), QStringList{"Mainform"}) << "Escape does nothing here";
    // Return in the name box acts as Next; with a name that fits, no box is shown and image
    // selection opens.
    QTest::keyClick(name(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Addimage"});
    EXPECT_EQ(screens.state().SkinName, longest);
    // The template path is kept relative, in the form cfgfiles/<model>.cfg.
    EXPECT_EQ(screens.state().ModelCfgPath, "cfgfiles/walker.cfg");
}

// A skin name that other models' skins carry already is asked about: the author may choose another.
TEST_F(ModelSelection, ANameOtherModelsSkinsHaveIsAskedAboutAndReturnKeepsTheScreen)
{
    // rusty: a loose skin of sarge with a bot and its PK3, and a skin of major in a PK3; walker's
    // own rusty is no other model's.
    start.write("baseq3/models/players/sarge/upper_rusty.skin", "u_torso,models/players/sarge/rusty.tga\n");
    // The bot names sarge/rusty as its model, so rusty counts as a sarge skin that has a bot.
    start.write("baseq3/scripts/Rust.bot", "{\nname Rust\nmodel sarge/rusty\naifile bots/Rust_c.c\n}\n");
    // In the archive, rusty is major's through its icon; walker's own head_rusty.skin does not
    // count as another model's.
    test::writeZip(joinPath(game, "skin_rusty.pk3"),
                   {{"models/players/major/icon_rusty.tga", "x"}, {"models/players/walker/head_rusty.skin", "x"}});
    // solo belongs only to walker, so Next asks nothing for it.
    start.write("baseq3/models/players/walker/lower_solo.skin", "l_legs,x.tga\n");
    struct Case {
        const char* skin;
        // test::kPressReturn takes the box's Return choice, which is "Choose another name", so the
        // screen stays; 0 takes "Use it again" and opens Addimage.
        int answer;           // to the question, when there is one
        const char* question; // empty: none
        const char* opens;
    };
    const Case cases[] = {
        {"rusty", test::kPressReturn,
         "rusty is already a skin of major and sarge, with a bot and skin_rusty.pk3: use it again for walker?",
         "Mainform"},
        {"rusty", 0,
         "rusty is already a skin of major and sarge, with a bot and skin_rusty.pk3: use it again for walker?",
         "Addimage"},
        {"solo", -1, "", "Addimage"},
        {"red", -1, "", "Addimage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skin) + " answered " + std::to_string(c.answer));
        messages().clear();
        // Nothing is open on the first pass, since SetUp does not open the screen; the model name
        // makes it open on walker's folder.
        if (open().isEmpty()) {
            screens.state().ModelName = "walker";
            openMainform();
        }
        // One queued answer per case, used by the question box if one is shown.
        recorded->answers = {c.answer};
        next(c.skin);
        EXPECT_EQ(open(), QStringList{c.opens});
        // An empty question string means no box is expected at all.
        if (!*c.question) {
            // The streamed text is evaluated only when the expectation fails, which is when the
            // list is not empty, so indexing it is reached only then.
            EXPECT_TRUE(messages().empty()) << messages()[0].text;
        } else {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0], (Message{"Skin name in use", c.question}));
            EXPECT_EQ(messages()[0].choices, (QStringList{"Use it again", "Choose another name"}));
            EXPECT_EQ(messages()[0].returnChoice, 1) << "Return chooses another name";
        }
        // When the author chose another name, the old one is selected for typing over; otherwise
        // Command2 on Addimage goes back so the next case starts on Mainform.
        if (open() == QStringList{"Mainform"})
            EXPECT_EQ(name()->selectedText(), c.skin) << "the name is ready to be typed over";
        else
            click("Addimage", "Command2");
        ASSERT_EQ(open(), QStringList{"Mainform"});
    }
}

TEST_F(ModelSelection, RerunSetupAndCancel)
{
    openMainform();
    // runsetup opens Setup, and Setup's Command2 returns to model selection.
    click("Mainform", "runsetup");
    EXPECT_EQ(open(), QStringList{"Setup"});
    click("Setup", "Command2");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    // Command2 on Mainform closes every screen and ends the program.
    click("Mainform", "Command2");
    EXPECT_TRUE(open().isEmpty());
    EXPECT_TRUE(ended);
}

TEST_F(ModelSelection, AModelThatIsNotThereOpensThePlayerFolder)
{
    // The placeholder, a folder that does not exist and a path outside the player folder each fall
    // back to the player folder and reset the model name.
    for (const char* model : {"None Selected", "gone", "other/tail"}) {
        screens.state().ModelName = model;
        openMainform();
        EXPECT_EQ(dir()->path(), players) << model;
        EXPECT_EQ(screens.state().ModelName, "None Selected");
        // The screen is closed each time so the next model is read by a fresh opening.
        click("Mainform", "Command2");
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(ModelSelection, AnOpeningThatCannotShowTheModelsHandsOverToSetup)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        // Only one box is expected: Setup opens after it without showing the same error again.
        std::size_t messages; // Setup does not repeat what model selection has shown
    };
    const std::vector<Case> cases{
        {"no settings file", [&] { std::filesystem::remove(joinPath(start.path(), "vanto.cfg")); }, 1},
        {"fewer than five values", [&] { start.write("vanto.cfg", "\"" + game + "\"\r\n"); }, 1},
        {"no player models", [&] { writeSettings(start.path()); }, 1},
    };
    for (const Case& c : cases) {
        // The previous case left the settings broken, so they are rewritten before each new break.
        writeSettings(game);
        c.breakIt();
        messages().clear();
        // showMainform is called directly rather than openMainform, because the opening is
        // expected to end on Setup.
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
        // Reset so that the next case can check that its close box ends the program again.
        ended = false;
    }
}

TEST_F(ModelSelection, AStartThatCannotShowTheModelsShowsOneFileErrorThenSetup)
{
    // The messages run an event loop as real boxes do: the failed model selection may be
    // discarded while one shows, and nothing may touch it afterwards (ASan checks).
    recorded->modal = true;
    const std::vector<std::pair<const char*, std::string>> cases{
        {"game folder gone",
         "\"" + joinPath(start.path(), "gone") + "\",\"" + start.path() + "\",\"Ann\",\"a\",\"w\"\r\n"},
        {"fewer than five values", "\"" + game + "\"\r\n"},
        {"garbage", std::string("\x7f"
                                "ELF\0\xff\xfe,,\"\n\r\x01",
                                13)},
    };
    for (const auto& [what, settings] : cases) {
        start.write("vanto.cfg", settings);
        messages().clear();
        // StartUp runs the whole start sequence rather than opening model selection directly.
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
    // Going forward and back must keep the list, caption and name box as they were.
    next("red");
    ASSERT_EQ(open(), QStringList{"Addimage"});
    click("Addimage", "Command2");
    ASSERT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(dir()->path(), joinPath(players, "walker"));
    EXPECT_EQ(selected()->text(), "walker");
    EXPECT_EQ(name()->text(), "red");
}

namespace {

// The entries below the open folder: name, and whether it is drawn as missing on disk.
std::vector<std::pair<std::string, bool>> listed(ui::DirList* list)
{
    std::vector<std::pair<std::string, bool>> entries;
    QTreeWidgetItem* open = list->currentItem();
    for (int i = 0; open && i < open->childCount(); ++i)
        entries.emplace_back(open->child(i)->text(0).toStdString(), ui::DirList::shownAsMissing(open->child(i)));
    return entries;
}

// Returns nullptr when no child of the open folder has that exact text.
QTreeWidgetItem* entry(ui::DirList* list, const std::string& name)
{
    QTreeWidgetItem* open = list->currentItem();
    for (int i = 0; open && i < open->childCount(); ++i) {
        if (open->child(i)->text(0).toStdString() == name)
            return open->child(i);
    }
    return nullptr;
}

// Every file and folder below a folder, with a file's size and time: what a check that nothing
// changed compares (a folder's own time changes with what is made in it).
std::map<std::string, std::pair<std::uintmax_t, long long>> tree(const std::string& folder)
{
    std::map<std::string, std::pair<std::uintmax_t, long long>> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            files[item.path().string()] = {item.file_size(),
                                           static_cast<long long>(item.last_write_time().time_since_epoch().count())};
        } else {
            files[item.path().string()] = {0, 0};
        }
    }
    return files;
}

} // namespace

TEST_F(ModelSelection, ModelsOnlyInThePk3sAreListedMarkedAndTheirFolderIsMadeAtNext)
{
    // WALKER differs from the disk folder walker only in case and is listed once as present; abc
    // is a bare folder entry and is still listed; models/weapons is ignored.
    test::writeZip(joinPath(game, "pak0.pk3"), {{"models/players/sarge/lower.md3", "x"},
                                                {"models/players/WALKER/upper.md3", "x"},
                                                {"models/players/abc/", ""},
                                                {"models/weapons/gun/gun.md3", "x"}});
    openMainform();
    using Entries = std::vector<std::pair<std::string, bool>>;
    // Entries are sorted by name, and true marks an entry that exists only in the PK3 files.
    EXPECT_EQ(listed(dir()), (Entries{{"abc", true}, {"sarge", true}, {"walker", false}}));
    QTreeWidgetItem* sarge = entry(dir(), "sarge");
    ASSERT_NE(sarge, nullptr);
    EXPECT_EQ(sarge->toolTip(0), "in the game's PK3 files");
    EXPECT_TRUE(sarge->font(0).italic());
    EXPECT_FALSE(entry(dir(), "walker")->font(0).italic());

    // Opened like any other, though it is not on disk.
    emit dir()->itemDoubleClicked(sarge, 0);
    EXPECT_EQ(dir()->path(), joinPath(players, "sarge"));
    EXPECT_EQ(selected()->text(), "sarge");
    EXPECT_EQ(screens.state().ModelName, "sarge");
    // The open folder is still drawn as missing, since opening it made nothing on disk.
    EXPECT_TRUE(dir()->currentItem() && ui::DirList::shownAsMissing(dir()->currentItem()));

    // Nothing is made while Next refuses.
    const auto before = tree(game);
    next("red");
    // The fixture's model files are no model, so no template can be made from them either.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "Model config file not found");
    // rfind with position 0 tests whether the text starts with this prefix.
    EXPECT_EQ(messages()[0].text.rfind("Error encountered while trying to open cfgfiles/sarge.cfg", 0), 0u)
        << messages()[0].text;
    EXPECT_EQ(tree(game), before);

    messages().clear();
    // Copying walker's template to sarge.cfg gives sarge a template, so the same Next now goes
    // through.
    std::filesystem::copy_file(joinPath(start.path(), "cfgfiles", "walker.cfg"),
                               joinPath(start.path(), "cfgfiles", "sarge.cfg"));
    next("red");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Addimage"});
    auto expected = before;
    // The expected tree is the old one plus sarge's new folder; any other difference fails the
    // check.
    expected[joinPath(players, "sarge")] = tree(game)[joinPath(players, "sarge")];
    EXPECT_EQ(tree(game), expected) << "only the model's folder is new";
    EXPECT_TRUE(std::filesystem::is_directory(joinPath(players, "sarge")));

    // Back again, the model is on disk and drawn as such.
    click("Addimage", "Command2");
    ASSERT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(dir()->path(), joinPath(players, "sarge"));
    // Next made the folder, so the list now draws it as present.
    EXPECT_FALSE(ui::DirList::shownAsMissing(dir()->currentItem()));
}

TEST_F(ModelSelection, FoldersWithoutModelFilesAreGreyedSayingWhyAndNextTellsIt)
{
    // grism holds only a texture and hnt only a skin in a subfolder; HEAD.MD3 and
    // Upper_Default.skin count despite their case.
    test::writeZip(joinPath(game, "pak0.pk3"), {{"models/players/sarge/lower.md3", "x"},
                                                {"models/players/grism/", ""},
                                                {"models/players/grism/blueskin.tga", "x"},
                                                {"models/players/hnt/rai/head_blue.skin", "x"},
                                                {"models/players/Keel/HEAD.MD3", "x"},
                                                {"models/players/skinned/Upper_Default.skin", "x"}});
    start.write("baseq3/models/players/painted/red_body.tga", "x");
    start.write("baseq3/models/players/templated/red_body.tga", "x");
    // A person's template makes a folder the wizard's model, with or without the game's files.
    std::filesystem::copy_file(joinPath(start.path(), "cfgfiles", "walker.cfg"),
                               joinPath(start.path(), "cfgfiles", "templated.cfg"));
    openMainform();

    const QString why = "not a player model: the game has no head.md3, upper.md3 or lower.md3 and no default skins "
                        "for it";
    const std::map<std::string, bool> unusable{{"grism", true},      {"hnt", true},    {"Keel", false},
                                               {"painted", true},    {"sarge", false}, {"skinned", false},
                                               {"templated", false}, {"walker", false}};
    ASSERT_EQ(listed(dir()).size(), unusable.size());
    // sarge is usable but exists only in the PK3 files, so a greyed entry must be lighter even
    // than sarge's colour.
    const QColor stockGrey = entry(dir(), "sarge")->foreground(0).color();
    for (const auto& [name, greyed] : unusable) {
        QTreeWidgetItem* item = entry(dir(), name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(ui::DirList::shownAsUnusable(item), greyed) << name;
        EXPECT_EQ(item->toolTip(0) == why, greyed) << name << ": " << item->toolTip(0).toStdString();
        if (greyed)
            EXPECT_GT(item->foreground(0).color().lightness(), stockGrey.lightness()) << name;
    }

    // Opened all the same; Next says why and makes nothing.
    for (const char* name : {"grism", "painted"}) {
        messages().clear();
        const auto before = tree(start.path());
        emit dir()->itemDoubleClicked(entry(dir(), name), 0);
        EXPECT_EQ(screens.state().ModelName, name);
        EXPECT_TRUE(ui::DirList::shownAsUnusable(dir()->currentItem())) << "the open folder stays greyed";
        next("red");
        ASSERT_EQ(messages().size(), 1u) << name;
        EXPECT_EQ(messages()[0].title, "Not a player model") << name;
        EXPECT_EQ(
            messages()[0].text.rfind(std::string(name) + " is not a player model: the game has no model files", 0), 0u)
            << messages()[0].text;
        EXPECT_EQ(open(), QStringList{"Mainform"});
        EXPECT_EQ(tree(start.path()), before) << name << ": no template, no folder";
        // Returning to the player folder lets the next name be found among its children.
        dir()->setPath(players);
    }
}

TEST_F(ModelSelection, OnAStockOpenArenaInstallEveryModelIsListedAndSargeIsMadeInTheUsersOwnFolder)
{
    const std::string install = "/usr/share/games/openarena/baseoa";
    // Skipped unless the OpenArena data is installed at this location.
    if (!std::filesystem::exists(joinPath(install, "pak0.pk3")))
        GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data openarena-081-players)";
    // The expected set from Info-ZIP's listing of every archive, not from our reader.
    const auto listing = test::runProgram({"sh", "-c",
                                           "for f in \"$1\"/*.pk3; do unzip -Z1 \"$f\"; done "
                                           "| grep -i '^models/players/[^/]\\+/' | cut -d/ -f3 | tr A-Z a-z | sort -u",
                                           "sh", install});
    const std::string& out = listing.output;
    ASSERT_EQ(listing.status, 0) << out;
    std::vector<std::pair<std::string, bool>> expected;
    // Splits the output at newlines, and each name is expected to be shown as PK3-only.
    for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        expected.emplace_back(out.substr(start, end - start), true);
    ASSERT_GE(expected.size(), 20u) << out;

    // A user who never started the game: Setup offers it and makes the own folder.
    std::filesystem::remove(joinPath(start.path(), "vanto.cfg"));
    StartUp(screens.state(), screens);
    ui::DriveList* drive = control<ui::DriveList>("Setup", "Drive1");
    const int openArena = drive->findText("OpenArena (~/.openarena/baseoa)");
    ASSERT_GE(openArena, 0);
    drive->setCurrentIndex(openArena);
    emit drive->activated(openArena);
    click("Setup", "Command1");
    ASSERT_EQ(open(), QStringList{"Mainform"}) << (messages().empty() ? "" : messages()[0].text);
    EXPECT_TRUE(messages().empty());
    const std::string own = joinPath(home.path(), ".openarena", "baseoa");
    EXPECT_EQ(screens.state().Baseq3Path, own);
    EXPECT_EQ(dir()->path(), joinPath(own, "models", "players"));

    auto shown = listed(dir());
    // The shown names are lowercased so they can match the lowercased listing.
    for (auto& [name, missing] : shown)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(shown, expected);

    // The folders the game has no model files for, greyed: the same listing's folders without a
    // head, upper or lower .md3 or a default skin (dmo, grism, hnt and slshish hold only textures).
    const auto modelListing = test::runProgram(
        {"sh", "-c",
         "for f in \"$1\"/*.pk3; do unzip -Z1 \"$f\"; done | "
         "grep -i '^models/players/[^/]\\+/\\(head\\.md3\\|upper\\.md3\\|lower\\.md3\\|[^/]*_default\\.skin\\)$' "
         "| cut -d/ -f3 | tr A-Z a-z | sort -u",
         "sh", install});
    const std::string& withModel = modelListing.output;
    ASSERT_EQ(modelListing.status, 0) << withModel;
    std::vector<std::string> greyed;
    std::vector<std::string> expectedGreyed;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (ui::DirList::shownAsUnusable(dir()->currentItem()->child(static_cast<int>(i))))
            greyed.push_back(shown[i].first);
        // A name counts as having model files if it appears as a whole line, either after a
        // newline or at the very start of the output.
        if (withModel.find("\n" + shown[i].first + "\n") == std::string::npos
            && withModel.rfind(shown[i].first + "\n", 0) != 0)
            expectedGreyed.push_back(shown[i].first);
    }
    EXPECT_EQ(greyed, expectedGreyed);
    for (const char* imagesOnly : {"dmo", "grism", "hnt", "slshish"})
        EXPECT_NE(std::find(greyed.begin(), greyed.end(), imagesOnly), greyed.end()) << imagesOnly;

    std::filesystem::copy_file(joinPath(start.path(), "cfgfiles", "walker.cfg"),
                               joinPath(start.path(), "cfgfiles", "sarge.cfg"));
    const auto homeBefore = tree(home.path());
    const auto startBefore = tree(start.path());
    const auto installBefore = tree(install);
    dir()->setPath(joinPath(own, "models", "players", "sarge"));
    next("red");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Addimage"});

    auto homeAfter = tree(home.path());
    // The three new folders are checked to exist and then removed from the snapshot, so any other
    // change still fails.
    for (const char* made : {"models", "models/players", "models/players/sarge"}) {
        const std::string folder = joinPath(own, made);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        homeAfter.erase(folder);
    }
    EXPECT_EQ(homeAfter, homeBefore) << "only the model's folder and those above it are new";
    EXPECT_EQ(tree(start.path()), startBefore);
    EXPECT_EQ(tree(install), installBefore);
}

TEST_F(ModelSelection, AStoredInstallationFolderIsReadButTheSkinGoesIntoTheUsersOwnFolder)
{
    test::TempDir root;
    const std::string install = root.make("usr/share/games/openarena/baseoa");
    test::writeZip(joinPath(install, "pak0.pk3"), {{"models/players/sarge/lower.md3", "x"}});
    // The machine's home and root are set so the stored installation folder lies below this
    // temporary root.
    screens.setMachine({home.path(), root.path()});
    writeSettings(install);
    openMainform();
    const std::string own = joinPath(home.path(), ".openarena", "baseoa");
    // The stored folder is only read from; the state switches to the user's own folder under home.
    EXPECT_EQ(screens.state().Baseq3Path, own);
    EXPECT_EQ(dir()->path(), joinPath(own, "models", "players"));
    using Entries = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(listed(dir()), (Entries{{"sarge", true}}));
    // Only pak0.pk3 is in the installation folder afterwards, so nothing was made there.
    EXPECT_EQ(tree(install).size(), 1u);
}
