// The engine's rules about names, from game/EngineRules.h, as the readers and the checker use
// them: the loader a name picks and the files the game looks for.
#include "game/EngineRules.h"

#include "game/formats/GameImage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(EngineRules, APicturesNamePicksTheLoaderByItsExtensionInAnyCase)
{
    const struct {
        const char* name;
        std::optional<fl::ImageLoader> loader;
        std::optional<fl::ImageKind> kind; // what we decode it as
    } cases[] = {
        {"models/players/m/red.tga", fl::ImageLoader::Tga, fl::ImageKind::Tga},
        {"models/players/m/red.TGA", fl::ImageLoader::Tga, fl::ImageKind::Tga},
        {"m/red.jpg", fl::ImageLoader::Jpeg, fl::ImageKind::Jpeg},
        {"m/red.JpEg", fl::ImageLoader::Jpeg, fl::ImageKind::Jpeg},
        {"m/red.png", fl::ImageLoader::Png, fl::ImageKind::Png},
        // The engine reads these; no player model uses them, and we have no reader.
        {"m/red.pcx", fl::ImageLoader::Pcx, std::nullopt},
        {"m/red.bmp", fl::ImageLoader::Bmp, std::nullopt},
        {"m/red.dds", std::nullopt, std::nullopt},
        {"m/red", std::nullopt, std::nullopt},
        {"m/red.", std::nullopt, std::nullopt},
        // A dot in a folder's name is no extension.
        {"m.tga/red", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fl::imageLoaderFor(c.name), c.loader) << c.name;
        EXPECT_EQ(fl::imageKindForName(c.name), c.kind) << c.name;
    }
}

TEST(EngineRules, TheFilesTheGameLooksForASkinAreNamedAsItNamesThem)
{
    EXPECT_EQ(fl::playerModelPath("sarge"), "models/players/sarge");
    EXPECT_EQ(fl::skinFileName(fl::bodyPartName(fl::BodyPart::Upper), "Wiz"), "upper_Wiz.skin");
    EXPECT_EQ(fl::iconFileName("Wiz"), "icon_Wiz.tga");
    // Team games: the bodies beside the others, the head and the icon in a folder named after
    // the skin.
    EXPECT_EQ(fl::teamSkinFileName("lower", "Wiz", fl::Team::Red), "lower_Wiz_red.skin");
    EXPECT_EQ(fl::teamSkinFileName("head", "Wiz", fl::Team::Blue), "Wiz/head_blue.skin");
    EXPECT_EQ(fl::teamIconFileName("Wiz", fl::Team::Blue), "Wiz/icon_blue.tga");
    EXPECT_EQ(fl::teamImageFileName("red_head.tga", fl::Team::Red), "red_head_red.tga");
    EXPECT_EQ(fl::teamImageFileName("noext", fl::Team::Blue), "noext_blue");
}

} // namespace
