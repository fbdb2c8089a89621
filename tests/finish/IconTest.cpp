#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Icon.h"
#include "game/EngineRules.h"
#include "support/WizardGame.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using fl::test::slurp;

namespace {

struct Icon : fl::test::WizardGame {
    std::string model = modelFolder();

    Icon() : WizardGame("Red") {}
    std::vector<std::string> files() const { return fl::listFolder(model, false); }
};

} // namespace

TEST(CopyIcon, InstallsTheChosenFileAsTheSkinsIcon)
{
    Icon icon;
    icon.dir.write("baseq3/models/players/walker/red_icon.TGA", "new");
    icon.dir.write("baseq3/models/players/walker/icon_Red.tga", "old");
    fl::CopyIcon(icon.state, icon.model, "red_icon.TGA");
    EXPECT_EQ(slurp(fl::joinPath(icon.model, "icon_Red.tga")), "new");
    EXPECT_EQ(icon.files(), (std::vector<std::string>{"icon_Red.tga", "red_icon.TGA"}));
}

TEST(CopyIcon, TheGameFindsTheLooseIconUnderItsSmallLetterExtension)
{
    Icon icon;
    icon.dir.write("baseq3/models/players/walker/red.tga", "x");
    fl::CopyIcon(icon.state, icon.model, "red.tga");
    EXPECT_EQ(fl::iconFileName(icon.state.SkinName), "icon_Red.tga");
    EXPECT_EQ(icon.files(), (std::vector<std::string>{"icon_Red.tga", "red.tga"}));
}

TEST(CopyIcon, AFileAlreadyNamedAsTheIconIsLeftAlone)
{
    for (const char* name : {"icon_Red.TGA", "icon_Red.tga", "ICON_RED.tga"}) {
        SCOPED_TRACE(name);
        Icon icon;
        const std::string path = icon.dir.write(std::string("baseq3/models/players/walker/") + name, "mine");
        const auto before = fs::last_write_time(path);
        fl::CopyIcon(icon.state, icon.model, name);
        EXPECT_EQ(icon.files(), std::vector<std::string>{name});
        EXPECT_EQ(slurp(path), "mine");
        EXPECT_EQ(fs::last_write_time(path), before);
    }
}

TEST(CopyIcon, AMissingSourceIsAnError)
{
    Icon icon;
    EXPECT_THROW(fl::CopyIcon(icon.state, icon.model, "gone.tga"), fl::Error);
}
