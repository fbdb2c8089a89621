/*
 * Tests of the Finish step's icon handling, run in a temporary game folder that the WizardGame
 * fixture sets up for the skin "Red" on the walker model. The CopyIcon cases check three things:
 * the chosen file is copied under the skin's icon name, a file already carrying that name in any
 * letter case stays untouched, and a missing source throws. iconFindingsText is checked against
 * encoded TGAs, a file that is no picture, a missing file and a missing game. freePreviewIconName
 * is checked against folders that already hold the icon's name and its numbered fallbacks.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Icon.h"
#include "game/EngineRules.h"
#include "game/GameFileSystem.h"
#include "game/formats/Tga.h"
#include "support/TempDir.h"
#include "support/WizardGame.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using fl::test::slurp;

namespace {

// Fixture for the skin "Red"; every test writes its files under baseq3/models/players/walker and
// reads them back through model.
struct Icon : fl::test::WizardGame {
    // Members are initialised after the WizardGame base, so modelFolder() already sees the state
    // the base constructor filled in.
    std::string model = modelFolder();

    Icon()
        : WizardGame("Red")
    {
    }
    // Lets a test check that CopyIcon left exactly the expected files in the model folder, and no
    // others.
    std::vector<std::string> files() const { return fl::listFolder(model, false); }
};

} // namespace

TEST(CopyIcon, InstallsTheChosenFileAsTheSkinsIcon)
{
    Icon icon;
    // The source has a capital extension and an old icon is already there: the copy must overwrite
    // icon_Red.tga with the source's content.
    icon.dir.write("baseq3/models/players/walker/red_icon.TGA", "new");
    icon.dir.write("baseq3/models/players/walker/icon_Red.tga", "old");
    fl::CopyIcon(icon.state, icon.model, "red_icon.TGA");
    EXPECT_EQ(slurp(fl::joinPath(icon.model, "icon_Red.tga")), "new");
    // The source file stays beside the copy; CopyIcon copies rather than renames.
    EXPECT_EQ(icon.files(), (std::vector<std::string>{"icon_Red.tga", "red_icon.TGA"}));
}

TEST(CopyIcon, TheGameFindsTheLooseIconUnderItsSmallLetterExtension)
{
    Icon icon;
    icon.dir.write("baseq3/models/players/walker/red.tga", "x");
    fl::CopyIcon(icon.state, icon.model, "red.tga");
    // The icon name always takes the small-letter .tga extension, whatever the case of the chosen
    // file.
    EXPECT_EQ(fl::iconFileName(icon.state.SkinName), "icon_Red.tga");
    EXPECT_EQ(icon.files(), (std::vector<std::string>{"icon_Red.tga", "red.tga"}));
}

TEST(CopyIcon, AFileAlreadyNamedAsTheIconIsLeftAlone)
{
    // Each name differs from icon_Red.tga only in letter case, so each counts as the icon already.
    for (const char* name : {"icon_Red.TGA", "icon_Red.tga", "ICON_RED.tga"}) {
        SCOPED_TRACE(name);
        Icon icon;
        const std::string path = icon.dir.write(std::string("baseq3/models/players/walker/") + name, "mine");
        // The modification time is compared as well, so a rewrite with the same content would
        // still fail the test.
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

// What the Finish screen says of the picked icon, as the game reads it from the model folder.
TEST(IconFindingsText, SaysTheSizeAndWhatTheGameMakesOfTheIcon)
{
    Icon icon;
    // Builds a width x height picture with every channel of every pixel set to 200, encoded as TGA
    // bytes.
    const auto tga = [](int width, int height) {
        fl::Image image;
        image.width = width;
        image.height = height;
        image.rgba.assign(static_cast<std::size_t>(width * height * 4), 200);
        return fl::encodeTga(image);
    };
    icon.dir.write("baseq3/models/players/walker/square.tga", tga(64, 64));
    icon.dir.write("baseq3/models/players/walker/tiny.tga", tga(10, 10));
    icon.dir.write("baseq3/models/players/walker/broken.tga", "this is no picture\n");
    // The file system reads only the temporary baseq3; the empty callback discards whatever it
    // reports.
    const fl::GameFileSystem game(std::vector<std::string>{icon.state.Baseq3Path}, [](const std::string&) {});
    const struct {
        const char* file;
        std::string shown; // the whole line, or its beginning (ending in "...")
    } cases[] = {
        {"square.tga", "64x64 TGA, read by the game"},
        {"tiny.tga", "10x10 TGA, read by the game, but the size 10x10 is not a power of two..."},
        {"broken.tga", "Not a TGA the game reads: the file holds no picture the engine reads..."},
        {"missing.tga", "Not a TGA the game reads: ..."},
    };
    for (const auto& c : cases) {
        const std::string text = fl::iconFindingsText(&game, "", std::string("models/players/walker/") + c.file);
        // Where the expected text holds "...", only the part before it is compared, so the wording
        // that follows may change freely.
        const std::size_t dots = c.shown.find("...");
        if (dots == std::string::npos)
            EXPECT_EQ(text, c.shown) << c.file;
        else
            EXPECT_EQ(text.substr(0, dots), c.shown.substr(0, dots)) << c.file << ": " << text;
    }
    // Without a game, the text is a fixed sentence that ends with the reason the caller passed in.
    EXPECT_EQ(fl::iconFindingsText(nullptr, "no game folder", "models/players/walker/square.tga"),
              "The icon cannot be checked: no game folder");
}

// The icon rendered from the preview never replaces a file: it takes the first free name.
TEST(FreePreviewIconName, TakesTheIconsNameThenTheFirstFreeOne)
{
    // Each case lists the names already in the model folder and the name expected back; a trailing
    // slash stands for a folder.
    const struct {
        std::vector<const char*> there;
        const char* name;
    } cases[] = {
        {{}, "icon_Red.tga"},
        {{"ICON_red.TGA"}, "Red_preview_icon.tga"},
        {{"icon_Red.tga", "red_preview_icon.tga"}, "Red_preview_icon_2.tga"},
        // A folder of the name is no free name either.
        {{"icon_Red.tga", "Red_preview_icon.tga", "Red_preview_icon_2.tga/"}, "Red_preview_icon_3.tga"},
    };
    for (const auto& c : cases) {
        Icon icon;
        for (const char* name : c.there) {
            const std::string file = std::string("baseq3/models/players/walker/") + name;
            // A trailing slash makes a folder of that name instead of a file.
            if (file.back() == '/')
                icon.dir.make(file.substr(0, file.size() - 1));
            else
                icon.dir.write(file, "x");
        }
        // The count of existing names tells which case failed.
        EXPECT_EQ(fl::freePreviewIconName(icon.model, "Red"), c.name) << c.there.size();
    }
}
