#include "ui/Wizard.h"

#include "base/Platform.h"
#include "app/StartUp.h"
#include "settings/Settings.h"

#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>
#include <QTreeWidget>

using namespace fl;
using fl::test::slurp;

namespace {

const ui::RecordedMessages::Message kDirectoryError{
    "Directory error",
    "Cannot find model directories - have you unpacked pak0.pk3 or selected the correct directory?"};

class SetupScreen : public test::Wizard {
protected:
    ui::DirList* dir(const char* name) { return control<ui::DirList>("Setup", name); }
    QLineEdit* text(const char* name) { return control<QLineEdit>("Setup", name); }
    std::string settingsFile() { return slurp(joinPath(start.path(), kSettingsFile)); }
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
    dir1->setCurrentItem(found.front());
    click("Setup", "Command1");
    EXPECT_EQ(messages(), std::vector{kDirectoryError});

    // Enter opens it.
    QTest::keyClick(dir1, Qt::Key_Return);
    EXPECT_EQ(dir1->path(), game);
    EXPECT_EQ(open(), QStringList{"Setup"}) << "Enter in the list opens the folder, not the screen's OK";

    text("Text1")->setText("Ann \"the painter\"");
    text("Text2")->setText("");
    text("Text3")->setText("example.org");
    click("Setup", "Command1");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(messages().size(), 1u);

    // The untouched archiver list saves the start directory.
    WizardState saved;
    ReadSettings(saved);
    EXPECT_EQ(saved.Baseq3Path, game);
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
    click("Setup", "Command2");
    EXPECT_EQ(open(), QStringList{"Mainform"});
    EXPECT_EQ(settingsFile(), before);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SetupScreen, ASettingsFileInOtherLetterCaseCountsAsAbsent)
{
    const std::string game = installExampleGame();
    writeSettings(game);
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
    writeSettings(gone, "Ann");
    screens.showSetup();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, "File error");
    EXPECT_NE(messages()[0].text.find(gone), std::string::npos) << messages()[0].text;
    EXPECT_EQ(dir("Dir1")->path(), start.path());
    EXPECT_EQ(text("Text1")->text(), "Ann");
}
