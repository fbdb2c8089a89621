/*
 * Tests the Setup screen through the Wizard fixture: a first run through StartUp, a rerun through
 * showSetup, OK and Cancel, and the settings file that is read and written. SetupScreen gives the
 * screens a machine root with no games, so games installed on the test machine do not change the
 * results. SetupOnAMachine instead puts OpenArena below a made-up root, laid out as Debian
 * installs it, and checks the drive list's entries, the folder the list opens first, and that the
 * installation's files never change. Each test finds controls by name, clicks or types into them,
 * and then reads back the open screens, the recorded messages and the settings file.
 */
#include "ui/Wizard.h"

#include "game/Zips.h"
#include "ui/Controls.h"

#include "base/Platform.h"
#include "app/StartUp.h"
#include "settings/Settings.h"

#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>
#include <QTreeWidget>

using namespace fl;
using fl::test::slurp;

namespace {

// Compared whole in the tests on a machine without games; on SetupOnAMachine a refusal's text
// starts with this and then adds a hint.
const ui::RecordedMessages::Message kDirectoryError{
    "Directory error", "Cannot find model directories - have you unpacked pak0.pk3 or selected the correct directory?"};

class SetupScreen : public test::Wizard {
protected:
    // A machine without installed games, whatever this one has.
    SetupScreen() { screens.setMachine({home.path(), noGames.path()}); }

    ui::DirList* dir(const char* name) { return control<ui::DirList>("Setup", name); }
    QLineEdit* text(const char* name) { return control<QLineEdit>("Setup", name); }
    // Reads the settings file in the start directory; the tests compare the result with
    // "<missing>" when no file may exist.
    std::string settingsFile() { return slurp(joinPath(start.path(), kSettingsFile)); }

    // A member, so it already exists when the constructor body hands its path to setMachine.
    test::TempDir noGames;
};

} // namespace

TEST_F(SetupScreen, FirstRunOpensSetupAtTheStartDirectoryAndCancelEndsTheProgram)
{
    StartUp(screens.state(), screens);
    ASSERT_EQ(open(), QStringList{"Setup"});
    EXPECT_EQ(screen("Setup")->windowTitle(), "Setup");
    EXPECT_EQ(dir("Dir1")->path(), start.path());
    EXPECT_EQ(dir("Dir2")->path(), start.path());
    for (const char* name : {"Text1", "Text2", "Text3"})
        EXPECT_EQ(text(name)->text(), "") << name;

    // On a first run there is no earlier screen to return to, so Cancel ends the program and
    // writes nothing.
    click("Setup", "Command2");
    EXPECT_TRUE(open().isEmpty());
    EXPECT_TRUE(ended);
    EXPECT_EQ(settingsFile(), "<missing>");
}

TEST_F(SetupScreen, OkWithoutPlayerModelsWarnsWritesNothingAndKeepsTheEntries)
{
    StartUp(screens.state(), screens);
    text("Text1")->setText("Ann");
    click("Setup", "Command1");
    EXPECT_EQ(messages(), std::vector{kDirectoryError});
    EXPECT_EQ(open(), QStringList{"Setup"});
    EXPECT_EQ(text("Text1")->text(), "Ann");
    EXPECT_EQ(settingsFile(), "<missing>");
}

TEST_F(SetupScreen, OnlyTheOpenedFolderCountsAndOkSavesItAndOpensModelSelection)
{
    const std::string game = installExampleGame();
    StartUp(screens.state(), screens);
    ui::DirList* dir1 = dir("Dir1");

    // Highlighting the game folder leaves the start directory open.
    const auto found = dir1->findItems("baseq3", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    // Only highlights the folder; the list's path stays at the start directory, so the OK that
    // follows is refused.
    dir1->setCurrentItem(found.front());
    click("Setup", "Command1");
    EXPECT_EQ(messages(), std::vector{kDirectoryError});

    // Enter opens it.
    QTest::keyClick(dir1, Qt::Key_Return);
    // Return on the list opens the highlighted folder, which becomes the path.
    EXPECT_EQ(dir1->path(), game);
    EXPECT_EQ(open(), QStringList{"Setup"}) << "Enter in the list opens the folder, not the screen's OK";

    // Quotes in the name and an empty e-mail must come back unchanged from the saved file.
    text("Text1")->setText("Ann \"the painter\"");
    text("Text2")->setText("");
    text("Text3")->setText("example.org");
    click("Setup", "Command1");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    // The one message is the earlier directory error; the accepted OK adds none.
    EXPECT_EQ(messages().size(), 1u);

    // The untouched archiver list saves the start directory.
    WizardState saved;
    ReadSettings(saved);
    EXPECT_EQ(saved.Baseq3Path, game);
    // Dir2 was never touched, so the start directory is saved as the archiver folder.
    EXPECT_EQ(saved.WinzipPath, start.path());
    EXPECT_EQ(saved.AuthorName, "Ann \"the painter\"");
    EXPECT_EQ(saved.AuthorEmail, "");
    EXPECT_EQ(saved.AuthorWeb, "example.org");
}

TEST_F(SetupScreen, RerunShowsTheStoredValuesAndCancelReturnsWithoutWriting)
{
    const std::string game = installExampleGame();
    writeSettings(game);
    const std::string before = settingsFile();
    screens.showSetup();
    EXPECT_EQ(dir("Dir1")->path(), game);
    EXPECT_EQ(dir("Dir2")->path(), start.path());
    EXPECT_EQ(text("Text1")->text(), "Ann");
    EXPECT_EQ(text("Text2")->text(), "ann@example.org");
    EXPECT_EQ(text("Text3")->text(), "example.org/ann");

    text("Text1")->setText("Bob");
    // On a rerun Cancel goes back to Mainform instead of ending, and the file stays byte for byte
    // as it was.
    click("Setup", "Command2");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(settingsFile(), before);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SetupScreen, ASettingsFileInOtherLetterCaseCountsAsAbsent)
{
    const std::string game = installExampleGame();
    writeSettings(game);
    // Only the exact name is looked up, so the upper-case file makes this a first run: empty
    // entries, and Cancel ends the program.
    std::filesystem::rename(joinPath(start.path(), "vanto.cfg"), joinPath(start.path(), "VANTO.CFG"));
    screens.showSetup();
    EXPECT_EQ(dir("Dir1")->path(), start.path());
    EXPECT_EQ(text("Text1")->text(), "");
    click("Setup", "Command2");
    EXPECT_TRUE(ended);
}

TEST_F(SetupScreen, EscapeClicksCancelAndEnterClicksOk)
{
    const std::string game = installExampleGame();
    StartUp(screens.state(), screens);
    dir("Dir1")->setPath(game);
    // Return in a text box clicks OK; settle lets the screen change take effect before open() is
    // read.
    QTest::keyClick(text("Text1"), Qt::Key_Return);
    settle();
    EXPECT_EQ(open(), QStringList{"Mainform"});

    click("Mainform", "runsetup");
    ASSERT_EQ(open(), QStringList{"Setup"});
    QTest::keyClick(text("Text2"), Qt::Key_Escape);
    settle();
    EXPECT_EQ(open(), QStringList{"Mainform"});
}

TEST_F(SetupScreen, ABrokenSettingsFileIsReportedAndTheScreenStaysUsable)
{
    const std::string game = installExampleGame();
    // Fewer than five values: the opening cannot load it, so Cancel ends the program.
    start.write("vanto.cfg", "\"" + game + "\"\r\n\"x\"\r\n");
    // The file has two values where five are needed: a File error names vanto.cfg and Setup stays
    // open.
    screens.showSetup();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_NE(messages()[0].text.find("vanto.cfg"), std::string::npos) << messages()[0].text;
    EXPECT_EQ(open(), QStringList{"Setup"});
    click("Setup", "Command2");
    EXPECT_TRUE(ended);
}

TEST_F(SetupScreen, AStoredFolderThatIsGoneIsReportedAndTheRestIsShown)
{
    const std::string gone = joinPath(start.path(), "gone");
    // The stored game folder does not exist; the error names it, Dir1 falls back to the start
    // directory and the author's name is still shown.
    writeSettings(gone, "Ann");
    screens.showSetup();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_NE(messages()[0].text.find(gone), std::string::npos) << messages()[0].text;
    EXPECT_EQ(dir("Dir1")->path(), start.path());
    EXPECT_EQ(text("Text1")->text(), "Ann");
}

namespace {

// A game installed as Debian installs OpenArena, below a made-up machine root.
class SetupOnAMachine : public SetupScreen {
protected:
    void SetUp() override
    {
        // Replaces the base fixture's empty root with one holding the installation folder, whose
        // path root.make returns.
        install = root.make("usr/share/games/openarena/baseoa");
        screens.setMachine({home.path(), root.path()});
    }
    // The user's own game folder below home, which is saved and made in place of the read-only
    // installation.
    std::string own() const { return joinPath(home.path(), ".openarena", "baseoa"); }
    std::string savedGameFolder()
    {
        WizardState saved;
        ReadSettings(saved);
        return saved.Baseq3Path;
    }

    test::TempDir root;
    std::string install;
};

// Every file below a folder with its size: what a check that nothing changed compares.
std::map<std::string, std::uintmax_t> tree(const std::string& folder)
{
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

} // namespace

TEST_F(SetupOnAMachine, OkAcceptsAFolderWhereTheGameHasPlayerModelsLooseOrInPk3s)
{
    // The installation's PK3 holds a player model, so choosing the installation folder is
    // accepted.
    test::writeZip(joinPath(install, "pak0.pk3"), {{"models/players/sarge/head.md3", "x"}});
    struct Case {
        const char* what;
        std::function<std::string()> make; // gives the folder to choose
        std::string saved;                 // empty: refused
        const char* message;               // title of the message shown, if any
    };
    const std::vector<Case> cases{
        {"loose models",
         [&] {
             start.make("loose/models/players/walker");
             return joinPath(start.path(), "loose");
         },
         joinPath(start.path(), "loose"), nullptr},
        {"models only in a PK3",
         [&] {
             // The archive's only model lies below models/players/, so the folder counts without
             // any loose folders.
             test::writeZip(joinPath(start.make("packed"), "pak0.pk3"),
                            {{"models/players/", ""}, {"models/players/Sarge/lower.md3", "x"}});
             return joinPath(start.path(), "packed");
         },
         joinPath(start.path(), "packed"), nullptr},
        {"the installation's folder: the user's own one is saved and made", [&] { return install; }, own(), nullptr},
        {"no models, loose or packed",
         [&] {
             // Three near misses: a weapons folder, a file named players.txt, and a PK3 with
             // models/playersx; none of them counts.
             start.make("empty/models/weapons");
             start.make("empty/models/players.txt");
             test::writeZip(joinPath(start.path(), "empty", "pak0.pk3"), {{"models/playersx/a/b.md3", "x"}});
             return joinPath(start.path(), "empty");
         },
         "", "Directory error"},
        {"a folder gone since it was opened",
         [&] {
             // Made here so that the list can open it; it is removed again before OK is clicked.
             const std::string gone = start.make("gone");
             return gone;
         },
         "", "File error"},
    };
    for (const Case& c : cases) {
        // Each case starts without a settings file, so a refused case can check that nothing was
        // written.
        std::filesystem::remove(joinPath(start.path(), kSettingsFile));
        messages().clear();
        const std::string folder = c.make();
        // Every case, including the one that saves the user's own folder, must leave the
        // installation exactly as it was.
        const auto installed = tree(install);
        screens.showSetup();
        dir("Dir1")->setPath(folder);
        // Removed after setPath, so the list opened the folder while it still existed.
        if (std::string(c.what).find("gone") != std::string::npos)
            std::filesystem::remove(folder);
        text("Text1")->setText("Ann");
        click("Setup", "Command1");
        EXPECT_EQ(tree(install), installed) << c.what;
        if (c.saved.empty()) {
            ASSERT_EQ(messages().size(), 1u) << c.what;
            EXPECT_EQ(messages()[0].title, c.message) << c.what;
            // The installed game's hint follows the message (see the first-run test).
            if (messages()[0].title == "Directory error")
                EXPECT_EQ(messages()[0].text.rfind(kDirectoryError.text, 0), 0u) << c.what;
            EXPECT_EQ(open(), QStringList{"Setup"}) << c.what;
            EXPECT_EQ(text("Text1")->text(), "Ann") << c.what << ": the screen stays usable";
            EXPECT_EQ(settingsFile(), "<missing>") << c.what;
            // Closing the screen lets the next case open a new Setup with showSetup.
            screens.close("Setup");
        } else {
            EXPECT_TRUE(messages().empty()) << c.what << ": " << (messages().empty() ? "" : messages()[0].text);
            EXPECT_EQ(open(), QStringList{"Mainform"}) << c.what;
            EXPECT_EQ(savedGameFolder(), c.saved) << c.what;
            // In the installation case this checks that OK made the user's own folder.
            EXPECT_TRUE(std::filesystem::is_directory(c.saved)) << c.what;
            screens.close("Mainform");
        }
        settle();
    }
}

TEST_F(SetupOnAMachine, AFirstRunOpensAtTheFirstInstalledGameAndARefusalPointsToTheDriveList)
{
    test::writeZip(joinPath(install, "pak0.pk3"), {{"models/players/sarge/head.md3", "x"}});
    const QString openArena = "OpenArena (~/.openarena/baseoa)";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string folder; // where the game folder list opens
        QString entry;      // the drive list's entry
    };
    const std::vector<Case> cases{
        {"never started: the installation", [] {}, install,
         QStringLiteral("OpenArena installation (%1, read-only)").arg(QString::fromStdString(install))},
        {"started once: the own folder", [&] { home.make(".openarena/baseoa"); }, own(), openArena},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Snapshot of home: StartUp must not create the user's own folder just by opening.
        const auto before = tree(home.path());
        StartUp(screens.state(), screens);
        ASSERT_EQ(open(), QStringList{"Setup"});
        EXPECT_EQ(dir("Dir1")->path(), c.folder);
        EXPECT_EQ(control<ui::DriveList>("Setup", "Drive1")->currentText(), c.entry);
        EXPECT_EQ(tree(home.path()), before) << "opening makes nothing";
        EXPECT_EQ(dir("Dir2")->path(), start.path());

        // A folder without models: the message as always, then where the game is offered.
        dir("Dir1")->setPath(start.make("empty"));
        click("Setup", "Command1");
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].title, kDirectoryError.title);
        EXPECT_EQ(messages()[0].text, kDirectoryError.text
                                          + "\n\nNothing needs unpacking: choose your game in the list above the "
                                            "folders, \"OpenArena (~/.openarena/baseoa)\".");
        messages().clear();
        screens.close("Setup");
        settle();
    }
}

TEST_F(SetupOnAMachine, TheDriveListOffersTheInstalledGamesAndMakesTheUsersOwnFolderWhenChosen)
{
    test::writeZip(joinPath(install, "pak0.pk3"), {{"models/players/sarge/head.md3", "x"}});
    // ioquake3 has been started once; only its engine is installed, without data.
    const std::string q3a = home.make(".q3a/baseq3");
    root.make("usr/lib/ioquake3/baseq3");
    StartUp(screens.state(), screens);
    ui::DriveList* drive = control<ui::DriveList>("Setup", "Drive1");
    QStringList entries;
    for (int i = 0; i < drive->count(); ++i)
        entries << drive->itemText(i);
    const QString installEntry =
        QStringLiteral("OpenArena installation (%1, read-only)").arg(QString::fromStdString(install));
    EXPECT_TRUE(entries.contains("/")) << entries.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains("OpenArena (~/.openarena/baseoa)")) << entries.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains(installEntry)) << entries.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains("ioquake3 (~/.q3a/baseq3)")) << entries.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("ioquake3 installation (%1/usr/lib/ioquake3/baseq3, read-only)")
                                     .arg(QString::fromStdString(root.path()))))
        << entries.join(" | ").toStdString();
    EXPECT_EQ(entries.size(), drive->count());
    EXPECT_TRUE(std::filesystem::is_directory(q3a));

    // Choosing the game that was never started makes its own folder and opens it.
    ASSERT_FALSE(std::filesystem::exists(own()));
    // indexOf returns a qsizetype, cast to int for setCurrentIndex and activated.
    const int openArena = static_cast<int>(entries.indexOf("OpenArena (~/.openarena/baseoa)"));
    drive->setCurrentIndex(openArena);
    // Qt's setCurrentIndex does not emit activated, which only user choices emit, so it is emitted
    // here to make the screen react as it would to a user's pick.
    emit drive->activated(openArena);
    settle();
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(std::filesystem::is_directory(own()));
    EXPECT_EQ(dir("Dir1")->path(), own());

    // Its models are the installation's.
    click("Setup", "Command1");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(savedGameFolder(), own());

    // Opened again, the list shows the game the folder belongs to.
    click("Mainform", "runsetup");
    // The rerun reads the saved folder and selects the entry of the game that folder belongs to.
    EXPECT_EQ(control<ui::DriveList>("Setup", "Drive1")->currentText(), "OpenArena (~/.openarena/baseoa)");
}
