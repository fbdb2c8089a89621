#include "base/Platform.h"
#include "app/StartUp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(startIn(dir, state), std::vector<std::string>{"Setup"});
    EXPECT_EQ(state.StartPath, fl::currentDirectory());
    EXPECT_EQ(state.ModelName, "");
    EXPECT_EQ(state.SkinName, "");
}

TEST(StartUp, ASettingsFileInAnyLetterCaseOpensModelSelection)
{
    for (const char* name : {"vanto.cfg", "VANTO.CFG"}) {
        TempDir dir(true);
        dir.write(name, "");
        fl::WizardState state;
        EXPECT_EQ(startIn(dir, state), std::vector<std::string>{"Mainform"}) << name;
    }
}
