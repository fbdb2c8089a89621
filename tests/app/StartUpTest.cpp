/*
 * Checks which first screen fl::StartUp opens and what it does to the wizard state. Recorder
 * stands in for the screens and keeps each screen name in the order StartUp asks for it, and
 * startIn returns that list. Each test runs in a TempDir made with true, whose folder the tests
 * rely on being the current directory.
 */
#include "base/Platform.h"
#include "app/StartUp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using fl::test::TempDir;

namespace {

struct Recorder : fl::FirstScreens {
    std::vector<std::string> shown;
    void showSetup() override { shown.push_back("Setup"); }
    void showMainform() override { shown.push_back("Mainform"); }
};

std::vector<std::string> startIn(TempDir& dir, fl::WizardState& state)
{
    (void)dir;
    Recorder screens;
    fl::StartUp(state, screens);
    return screens.shown;
}

} // namespace

TEST(StartUp, FirstRunInAnEmptyFolderOpensSetup)
{
    TempDir dir(true);
    fl::WizardState state;
    state.ModelName = "walker";
    state.SkinName = "red";
    // Only Setup opens, and the model and skin names set beforehand come back empty.
    EXPECT_EQ(startIn(dir, state), std::vector<std::string>{"Setup"});
    EXPECT_EQ(state.StartPath, fl::currentDirectory());
    EXPECT_EQ(state.ModelName, "");
    EXPECT_EQ(state.SkinName, "");
}

TEST(StartUp, ASettingsFileInAnyLetterCaseOpensModelSelection)
{
    // Each spelling gets a fresh folder, so a lookup that minded letter case would fail the
    // upper-case one.
    for (const char* name : {"vanto.cfg", "VANTO.CFG"}) {
        TempDir dir(true);
        dir.write(name, "");
        fl::WizardState state;
        EXPECT_EQ(startIn(dir, state), std::vector<std::string>{"Mainform"}) << name;
    }
}

TEST(StartUp, ScratchHomesLeftByAGameTriedBeforeAKillGo)
{
    TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    const std::string previous = old ? old : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string left = tmp.write("fennerlode-try-abc123/baseoa/q3config.cfg", "seta name x");
    const std::string folder = fl::parentFolder(fl::parentFolder(left));
    // Backdating the folder's modification time by an hour gives it an age; StartUp is then
    // expected to have removed it.
    std::filesystem::last_write_time(folder, std::filesystem::last_write_time(folder) - std::chrono::hours(1));
    {
        TempDir dir(true);
        fl::WizardState state;
        startIn(dir, state);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    // TMPDIR is put back, or unset when it had no value, so later tests see the old environment.
    if (old)
        ::setenv("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}
