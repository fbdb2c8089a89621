// A player model put together as the engine does: which texture each surface gets, how the parts
// stand on their tags, and which frames an animation shows when.
#include "player/PlayerAssembly.h"

#include "base/Error.h"
#include "game/formats/Tga.h"
#include "game/ModelFixture.h"
#include "player/ImageCache.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using fl::test::TempDir;

namespace {

using Kind = fl::SurfaceTexture::Kind;

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

fl::PlayerAssembly load(const TempDir& game, const std::string& model, const fl::PlayerOptions& options = {})
{
    const fl::GameFileSystem files({game.path()});
    return fl::PlayerAssembly::load(files, fl::readShaderIndex(files), model, options);
}

// The lowest and highest z of each part's drawn vertices.
std::array<std::pair<float, float>, 3> partHeights(const fl::PlayerMesh& mesh)
{
    std::array<std::pair<float, float>, 3> result;
    result.fill({1e9f, -1e9f});
    for (const auto& batch : mesh.batches) {
        auto& range = result[static_cast<std::size_t>(batch.part)];
        for (std::size_t v = batch.firstVertex; v < batch.firstVertex + batch.vertexCount; ++v) {
            const float z = mesh.vertices[v * fl::PlayerMesh::kFloatsPerVertex + 2];
            range.first = std::min(range.first, z);
            range.second = std::max(range.second, z);
        }
    }
    return result;
}

} // namespace

TEST(PlayerAssembly, ResolvesEachSurfaceAsTheRendererDoes)
{
    TempDir game;
    fl::test::writeColourModel(game, "cube");
    const std::string folder = "models/players/cube/";
    // The head gets one surface per rule.
    game.write(folder + "head.md3", fl::test::boxMd3({{"h_found", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_other_ext", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_missing", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_unnamed", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_shader", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_picked", {0, 0, 0}, {1, 1, 1}},
                                                      {"H_Upper_1", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_broken", {0, 0, 0}, {1, 1, 1}}},
                                                     {}));
    game.write("scripts/cube.shader", "models/players/cube/glow\n{\n\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tmap "
                                      "models/players/cube/green.tga\n\t\tblendFunc add\n\t}\n}\n");
    game.write(folder + "head_default.skin", "tag_head,\n"
                                             "h_found,"
                                                 + folder
                                                 + "red.tga\n"
                                                   "h_other_ext,"
                                                 + folder
                                                 + "red.jpg\n"
                                                   "h_missing,"
                                                 + folder
                                                 + "nowhere.tga\n"
                                                   "h_shader,"
                                                 + folder
                                                 + "glow\n"
                                                   "H_PICKED,"
                                                 + folder
                                                 + "new.tga\n"
                                                   "h_upper,"
                                                 + folder
                                                 + "blue.tga\n"
                                                   "h_broken,"
                                                 + folder + "broken.tga\n");
    game.write(folder + "broken.tga", "not a picture");
    fl::PlayerOptions options;
    options.pickedImages.emplace(folder + "NEW.png", fl::test::plainImage(4, 4, 1, 2, 3));
    const auto assembly = load(game, "cube", options);

    struct Case {
        const char* surface;
        Kind kind;
        std::string source;
    };
    const Case cases[] = {
        {"h_found", Kind::Image, folder + "red.tga"},
        {"h_other_ext", Kind::Image, folder + "red.tga"}, // the renderer tries the other extensions
        {"h_missing", Kind::None, ""},
        {"h_unnamed", Kind::Default, ""},
        {"h_shader", Kind::Image, folder + "green.tga"}, // the shader's first stage with an image
        {"h_picked", Kind::Image, "picked"},             // picked before the game has the file
        {"h_upper", Kind::Image, folder + "blue.tga"},   // the md3 spells it H_Upper_1
        {"h_broken", Kind::None, ""},                    // there, but the game cannot read it
    };
    const auto& head = assembly.part(fl::BodyPart::Head);
    const auto& textures = assembly.textures(fl::BodyPart::Head);
    ASSERT_EQ(textures.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].surface);
        EXPECT_EQ(head.surfaces[i].name, cases[i].surface);
        EXPECT_EQ(textures[i].kind, cases[i].kind);
        EXPECT_EQ(textures[i].source, cases[i].source);
    }
    const auto& images = assembly.images();
    EXPECT_EQ(images[textures[0].image]->rgba, fl::test::plainImage(8, 8, 255, 0, 0).rgba);
    EXPECT_EQ(textures[0].image, textures[1].image) << "one picture loaded once";
    EXPECT_EQ(images[textures[3].image]->rgba, fl::engineDefaultImage().rgba);
    EXPECT_EQ(images[textures[5].image]->rgba, fl::test::plainImage(4, 4, 1, 2, 3).rgba);

    // Surfaces that draw nothing are not in the mesh: 6 of the head's 7 boxes, legs and torso.
    fl::PlayerMesh mesh;
    assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Still, 0), mesh);
    EXPECT_EQ(mesh.batches.size(), 8u);
    EXPECT_EQ(mesh.vertices.size(), 8u * 36u * fl::PlayerMesh::kFloatsPerVertex);

    // Picked on the loaded model: by path without extension, through the shader's stage, and on
    // a surface whose image the game does not have; the rest keep what the game gave them.
    const fl::GameFileSystem files({game.path()});
    const auto white = fl::test::plainImage(2, 2, 255, 255, 255);
    const auto repicked = assembly.withPicked(fl::readShaderIndex(files), {{folder + "RED.png", white},
                                                                           {folder + "green.tga", white},
                                                                           {folder + "nowhere", white},
                                                                           {folder + "new.tga", white}});
    const std::string picked[] = {"picked", "picked", "picked", "", "picked", "picked", folder + "blue.tga", ""};
    const auto& after = repicked.textures(fl::BodyPart::Head);
    for (std::size_t i = 0; i < std::size(picked); ++i) {
        SCOPED_TRACE(cases[i].surface);
        EXPECT_EQ(after[i].source, picked[i]);
        if (picked[i] == "picked")
            EXPECT_EQ(repicked.images()[after[i].image]->rgba, white.rgba);
    }
    EXPECT_EQ(assembly.textures(fl::BodyPart::Head)[0].source, folder + "red.tga") << "the loaded model is unchanged";
}

TEST(PlayerAssembly, EngineDefaultTextureIsDarkGreyWithAWhiteBorder)
{
    const fl::Image image = fl::engineDefaultImage();
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    EXPECT_EQ(image.pixel(0, 7)[0], 255);
    EXPECT_EQ(image.pixel(15, 15)[1], 255);
    EXPECT_EQ(image.pixel(7, 7)[2], 32);
    EXPECT_EQ(image.pixel(7, 7)[3], 255);
}

TEST(PlayerAssembly, TopLeftTgaIsHeldUpsideDownAsTheGameHoldsIt)
{
    TempDir game;
    fl::test::writeColourModel(game, "cube");
    // Rows red then blue, written bottom row first (blue first in the file), then the header's
    // top-left flag set: the painter's picture is blue on top.
    fl::Image picture = fl::test::plainImage(2, 2, 255, 0, 0);
    for (std::size_t i = 8; i < 16; i += 4)
        picture.rgba[i] = 0, picture.rgba[i + 2] = 255;
    std::string bytes = fl::encodeTga(picture);
    bytes[17] = static_cast<char>(bytes[17] | 0x20);
    game.write("models/players/cube/red.tga", bytes);
    const auto assembly = load(game, "cube");
    const auto& image = *assembly.images()[assembly.textures(fl::BodyPart::Head)[0].image];
    // The game ignores the flag: the file's first row stays the bottom one, red comes out on top.
    EXPECT_EQ(image.pixel(0, 0)[0], 255);
    EXPECT_EQ(image.pixel(0, 1)[2], 255);
    EXPECT_EQ(image.rgba, fl::decodeTga(bytes, "x", fl::TgaRows::Game).rgba);
    EXPECT_NE(image.rgba, fl::decodeTga(bytes, "x", fl::TgaRows::Declared).rgba);
}

TEST(PlayerAssembly, TeamVariantsReadTheEnginesTeamSkinNames)
{
    TempDir game;
    fl::test::writeColourModel(game, "cube");
    const std::string folder = "models/players/cube/";
    game.write(folder + "lower_default_red.skin", "l_legs," + folder + "red.tga\n");
    game.write(folder + "upper_default_red.skin", "u_torso," + folder + "red.tga\n");
    game.write(folder + "default/head_red.skin", "h_head," + folder + "blue.tga\n");
    fl::PlayerOptions options;
    options.team = "red";
    const auto assembly = load(game, "cube", options);
    EXPECT_EQ(assembly.skinFile(fl::BodyPart::Lower), folder + "lower_default_red.skin");
    EXPECT_EQ(assembly.skinFile(fl::BodyPart::Head), folder + "default/head_red.skin");
    EXPECT_EQ(assembly.textures(fl::BodyPart::Upper)[0].source, folder + "red.tga");
    EXPECT_EQ(assembly.textures(fl::BodyPart::Head)[0].source, folder + "blue.tga");

    options.team = "blue"; // neither the skin's blue variant nor the model's own
    EXPECT_THROW(load(game, "cube", options), fl::Error);
}

TEST(PlayerAssembly, SkinFilesFallBackAsTheClientGameDoes)
{
    const std::string folder = "models/players/cube/";
    const struct {
        const char* name;
        std::string team;
        std::vector<std::string> files; // .skin files besides the default skin's
        std::string lower, head;
    } cases[] = {
        {"free for all prefers the skin's _default files",
         "",
         {"lower_default_default.skin", "default/head_default.skin"},
         folder + "lower_default_default.skin",
         folder + "default/head_default.skin"},
        {"free for all without them", "", {}, folder + "lower_default.skin", folder + "head_default.skin"},
        {"a team without the skin's variant takes the model's team skin",
         "blue",
         {"lower_blue.skin", "upper_blue.skin", "head_blue.skin"},
         folder + "lower_blue.skin",
         folder + "head_blue.skin"},
        {"the skin's variant wins over the model's",
         "red",
         {"lower_red.skin", "upper_red.skin", "head_red.skin", "lower_default_red.skin", "default/head_red.skin"},
         folder + "lower_default_red.skin",
         folder + "default/head_red.skin"},
        {"below characters/ and heads/ last",
         "red",
         {"../characters/cube/lower_red.skin", "upper_red.skin", "../heads/cube/head_red.skin"},
         "models/players/characters/cube/lower_red.skin",
         "models/players/heads/cube/head_red.skin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir game;
        fl::test::writeColourModel(game, "cube");
        for (const auto& file : c.files)
            game.write(folder + file, std::string(file.find("head") != std::string::npos    ? "h_head,"
                                                  : file.find("upper") != std::string::npos ? "u_torso,"
                                                                                            : "l_legs,")
                                          + folder + "red.tga\n");
        fl::PlayerOptions options;
        options.team = c.team;
        const auto assembly = load(game, "cube", options);
        EXPECT_EQ(std::filesystem::path(assembly.skinFile(fl::BodyPart::Lower)).lexically_normal().string(), c.lower);
        EXPECT_EQ(std::filesystem::path(assembly.skinFile(fl::BodyPart::Head)).lexically_normal().string(), c.head);
    }
}

TEST(PlayerAssembly, ShadersDrawEveryStageAndNameWhatIsNotDrawn)
{
    TempDir game;
    fl::test::writeColourModel(game, "cube");
    const std::string folder = "models/players/cube/";
    game.write(folder + "head.md3", fl::test::boxMd3({{"h_layers", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_cut", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_deform", {0, 0, 0}, {1, 1, 1}},
                                                      {"h_broken", {0, 0, 0}, {1, 1, 1}}},
                                                     {}));
    game.write(
        "scripts/cube.shader",
        "models/players/cube/layers\n{\n cull none\n { map /models/players/cube/red.tga\n alphaFunc GE128\n }\n"
        " { map $whiteimage\n blendFunc filter\n }\n"
        " { animMap 2 models/players/cube/green.tga models/players/cube/blue.tga\n blendFunc add\n }\n}\n"
        "models/players/cube/cut\n{\n { map models/players/cube/red.tga\n }\n { map models/players/cube/nowhere.tga\n"
        " }\n { map models/players/cube/blue.tga\n }\n}\n"
        "models/players/cube/deform\n{\n deformVertexes wave 10 sin 0 1 0 1\n { map models/players/cube/red.tga\n "
        "}\n}\n");
    game.write(folder + "broken.tga", "not a picture");
    game.write(folder + "head_default.skin", "h_layers," + folder + "layers.tga\nh_cut," + folder + "cut\nh_deform,"
                                                 + folder + "deform\nh_broken," + folder + "broken.tga\n");
    const auto assembly = load(game, "cube");
    const auto& textures = assembly.textures(fl::BodyPart::Head);
    ASSERT_EQ(textures.size(), 4u);

    // A leading '/' is found; $whiteimage and animMap's frames are images of their stages.
    const auto& layers = assembly.shaders()[textures[0].shader];
    EXPECT_EQ(textures[0].source, folder + "red.tga");
    ASSERT_EQ(layers.stageImages.size(), 3u);
    EXPECT_EQ(layers.definition.cull, fl::CullFace::None);
    EXPECT_EQ(layers.definition.sort, 3) << "blends after an opaque first stage stay opaque";
    EXPECT_EQ(assembly.images()[layers.stageImages[1][0]]->rgba, std::vector<std::uint8_t>(8 * 8 * 4, 255));
    ASSERT_EQ(layers.stageImages[2].size(), 2u);
    EXPECT_EQ(assembly.images()[layers.stageImages[2][1]]->rgba, fl::test::plainImage(8, 8, 0, 0, 255).rgba);

    // A stage whose image the game lacks ends the shader there, as the renderer's parse stops.
    const auto& cut = assembly.shaders()[textures[1].shader];
    EXPECT_EQ(textures[1].kind, Kind::Image);
    EXPECT_EQ(cut.stageImages.size(), 1u);

    const std::vector<std::string> undrawn{
        "h_cut: models/players/cube/nowhere.tga is not in the game (shader models/players/cube/cut)",
        "h_deform: deformVertexes wave of shader models/players/cube/deform is not drawn here",
        "h_broken: " + folder + "broken.tga cannot be decoded",
    };
    EXPECT_EQ(assembly.undrawn(), undrawn);

    // Each batch names its shader; the mesh carries them for the renderer.
    fl::PlayerMesh mesh;
    assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Still, 0), mesh);
    ASSERT_TRUE(mesh.shaders);
    EXPECT_EQ(mesh.shaders->size(), assembly.shaders().size());
}

TEST(PlayerAssembly, WeaponHangsOnTheTorsosTagWeapon)
{
    TempDir game;
    fl::test::writeColourModel(game, "cube");
    const std::string folder = "models/players/cube/";
    game.write(folder + "upper.md3", fl::test::boxMd3({{"u_torso", {-10, -10, 0}, {10, 10, 20}}},
                                                      {{"tag_head", {0, 0, 20}}, {"tag_weapon", {0, 30, 10}}}));
    game.write("models/weapons2/machinegun/machinegun.md3",
               fl::test::boxMd3({{"gun", {0, 0, 0}, {4, 1, 1}}}, {{"tag_barrel", {4, 0, 0}}}));
    game.write("models/weapons2/machinegun/machinegun_barrel.md3",
               fl::test::boxMd3({{"barrel", {0, 0, 0}, {2, 1, 1}}}, {}));
    const auto assembly = load(game, "cube");
    ASSERT_TRUE(assembly.hasWeapon());
    auto pose = assembly.pose(fl::PreviewAnimation::Still, 0);
    fl::PlayerMesh mesh;
    assembly.buildMesh(pose, mesh);
    std::vector<std::array<float, 2>> spans; // x range of each weapon batch
    for (const auto& batch : mesh.batches) {
        if (!batch.weapon)
            continue;
        EXPECT_EQ(batch.shader, 0u) << "a model's shader name that finds nothing draws the default shader";
        std::array<float, 2> span{1e9f, -1e9f};
        for (std::size_t v = batch.firstVertex; v < batch.firstVertex + batch.vertexCount; ++v) {
            const float* p = &mesh.vertices[v * fl::PlayerMesh::kFloatsPerVertex];
            span = {std::min(span[0], p[0]), std::max(span[1], p[0])};
            EXPECT_GE(p[1], 30.0f);         // on the tag, 30 to the left
            EXPECT_GE(p[2], 20.0f + 10.0f); // the torso stands at 20, the tag 10 above
        }
        spans.push_back(span);
    }
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_FLOAT_EQ(spans[0][0], 0);
    EXPECT_FLOAT_EQ(spans[1][0], 4) << "the barrel on the gun's tag_barrel";

    pose.weapon = false;
    assembly.buildMesh(pose, mesh);
    EXPECT_TRUE(std::none_of(mesh.batches.begin(), mesh.batches.end(), [](const auto& b) { return b.weapon; }));

    fl::PlayerOptions options;
    options.weapon = false;
    EXPECT_FALSE(load(game, "cube", options).hasWeapon());
}

TEST(PlayerAssembly, MissingModelFilesThrow)
{
    for (const char* file : {"lower.md3", "head_default.skin", "animation.cfg"}) {
        SCOPED_TRACE(file);
        TempDir game;
        fl::test::writeColourModel(game, "cube");
        std::filesystem::remove(game.path() + "/models/players/cube/" + file);
        EXPECT_THROW(load(game, "cube"), fl::Error);
    }
}

TEST(PlayerAssembly, PartsStandOnTheirTagsFrameByFrame)
{
    TempDir game;
    fl::test::writeColourModel(game, "cube");
    // Two frames: the legs' tag_torso rises by 10 from frame 0 to frame 1.
    game.write("models/players/cube/lower.md3",
               fl::test::boxMd3({{"l_legs", {-10, -10, 0}, {10, 10, 20}}}, {{"tag_torso", {0, 0, 20}, 10}}, 2));
    game.write("models/players/cube/animation.cfg", fl::test::animationConfig(0, 2, 2, 10));
    const auto assembly = load(game, "cube");
    fl::PlayerMesh mesh;
    assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Still, 0), mesh);
    auto heights = partHeights(mesh);
    EXPECT_FLOAT_EQ(heights[0].first, 0);
    EXPECT_FLOAT_EQ(heights[1].first, 20);
    EXPECT_FLOAT_EQ(heights[1].second, 40);
    EXPECT_FLOAT_EQ(heights[2].first, 40);
    EXPECT_FLOAT_EQ(heights[2].second, 50);

    // 10 fps: 25 ms into the idle animation the legs are a quarter of the way to frame 1.
    assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Idle, 25), mesh);
    heights = partHeights(mesh);
    EXPECT_FLOAT_EQ(heights[1].first, 22.5f);
    EXPECT_FLOAT_EQ(heights[2].first, 42.5f);
}

TEST(PlayerAssembly, FramesTheModelDoesNotHaveAreDrawnAsTheRendererDrawsThem)
{
    // Two frames of the legs: the legs rise by 100 and their tag_torso by 10 from frame 0 to 1.
    // The renderer draws a part's surfaces at frame 0 when either frame is not the model's, and
    // reads the tags of the last frame for one past it. 20 fps: 25 ms is half way to the next.
    struct Case {
        const char* line;
        int timeMs;
        float legs;  // the legs' lowest point: which frame their surfaces show
        float torso; // the torso's: which frame the tag shows
    };
    const Case cases[] = {
        {"1 1 0 20", 0, 100, 30},          // a frame the model has
        {"1 2 0 20", 25, 0, 30},           // on to one it has not: the surfaces fall back
        {"5 2 0 20", 0, 0, 30},            // past the last: its tag is the last one's
        {"-3 2 0 20", 0, 0, 20},           // before the first
        {"2147483647 -2 0 20", 0, 0, 20},  // the sum wraps below zero, as in the game's VM
        {"2147483647 -2 0 20", 25, 0, 25}, // ... and then up to the largest frame
        {"2147483647 2 0 20", 25, 0, 25},  // forward over the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.timeMs) + " ms");
        TempDir game;
        fl::test::writeColourModel(game, "cube");
        game.write("models/players/cube/lower.md3", fl::test::boxMd3({{"l_legs", {-10, -10, 0}, {10, 10, 20}}},
                                                                     {{"tag_torso", {0, 0, 20}, 10}}, 2, 100));
        // The first line starts with a digit, or the game would take it for a setting.
        std::string cfg = "0 1 0 20\n";
        for (int i = 1; i < 31; ++i)
            cfg += std::string(c.line) + "\n";
        game.write("models/players/cube/animation.cfg", cfg);
        const auto assembly = load(game, "cube");
        fl::PlayerMesh mesh;
        assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Idle, c.timeMs), mesh);
        const auto heights = partHeights(mesh);
        EXPECT_FLOAT_EQ(heights[0].first, c.legs);
        EXPECT_FLOAT_EQ(heights[1].first, c.torso);
    }
}

TEST(PlayerAssembly, AnimationFramesStepLoopAndHoldAsTheClientGameDoes)
{
    struct Case {
        fl::Animation anim;
        int timeMs;
        int oldFrame;
        int frame;
        float backLerp;
    };
    const Case cases[] = {
        {{10, 4, 4, 100, false}, 0, 10, 10, 0},      {{10, 4, 4, 100, false}, 150, 11, 12, 0.5f},
        {{10, 4, 4, 100, false}, 350, 13, 10, 0.5f}, // loops back to the first
        {{10, 4, 2, 100, false}, 450, 12, 13, 0.5f}, // loops over the last two only
        {{10, 4, 0, 100, false}, 950, 13, 13, 0.5f}, // holds the last
        {{10, 4, 4, 100, true}, 150, 12, 11, 0.5f},  // backwards
        {{10, 0, 0, 100, false}, 500, 10, 10, 0},    // no frames: the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeMs);
        const auto lerp = fl::animationFrames(c.anim, c.timeMs);
        EXPECT_EQ(lerp.oldFrame, c.oldFrame);
        EXPECT_EQ(lerp.frame, c.frame);
        EXPECT_FLOAT_EQ(lerp.backLerp, c.backLerp);
    }
}

TEST(PlayerAssembly, SargeFromThePk3sHasItsHeadAboveItsTorsoAboveItsLegs)
{
    if (!std::filesystem::exists(kOpenArenaData + "/pak0.pk3"))
        GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data)";
    TempDir home;
    const auto game = fl::GameFileSystem::open(kOpenArenaData, {home.path(), "/"});
    const auto assembly = fl::PlayerAssembly::load(game, fl::readShaderIndex(game), "sarge");
    for (const auto part : fl::kBodyParts)
        for (const auto& texture : assembly.textures(part))
            EXPECT_EQ(texture.kind, Kind::Image) << fl::bodyPartName(part) << " " << texture.skinValue;
    for (const auto animation : {fl::PreviewAnimation::Still, fl::PreviewAnimation::Idle, fl::PreviewAnimation::Run,
                                 fl::PreviewAnimation::Attack}) {
        for (const int ms : {0, 130, 777}) {
            fl::PlayerMesh mesh;
            assembly.buildMesh(assembly.pose(animation, ms), mesh);
            const auto heights = partHeights(mesh);
            const auto middle = [](const std::pair<float, float>& range) { return (range.first + range.second) / 2; };
            EXPECT_GT(middle(heights[2]), heights[1].first);
            EXPECT_GT(middle(heights[2]), middle(heights[1]));
            EXPECT_GT(middle(heights[1]), middle(heights[0]));
        }
    }
    EXPECT_EQ(fl::modelIconSize(game, "sarge", "default"), 128);
}

// merman's shaders name their images with a leading '/', which the engine drops when it opens
// them: every surface of its default skin has its picture.
TEST(PlayerAssembly, MermansShadersWithLeadingSlashesFindTheirImages)
{
    if (!std::filesystem::exists(kOpenArenaData + "/pak2-players.pk3"))
        GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data)";
    TempDir home;
    const auto game = fl::GameFileSystem::open(kOpenArenaData, {home.path(), "/"});
    const auto assembly = fl::PlayerAssembly::load(game, fl::readShaderIndex(game), "merman");
    std::size_t surfaces = 0;
    for (const auto part : fl::kBodyParts) {
        for (const auto& texture : assembly.textures(part)) {
            ++surfaces;
            EXPECT_EQ(texture.kind, Kind::Image) << fl::bodyPartName(part) << " " << texture.skinValue;
            EXPECT_EQ(texture.source.rfind("models/players/merman/", 0), 0u) << texture.source;
        }
    }
    EXPECT_GE(surfaces, 5u);
}

namespace {

// A 32-bit run-length TGA of one colour in 128-pixel runs: a few kilobytes for a huge picture.
std::string hugeTga(int side, std::uint8_t shade)
{
    std::string bytes(18, '\0');
    bytes[2] = 10;
    bytes[12] = bytes[14] = static_cast<char>(side & 0xff);
    bytes[13] = bytes[15] = static_cast<char>(side >> 8);
    bytes[16] = 32;
    const std::string run{static_cast<char>(0xFF), static_cast<char>(shade), 0, 0, static_cast<char>(255)};
    for (int i = 0; i < side / 128 * side; ++i)
        bytes += run;
    return bytes;
}

} // namespace

TEST(PlayerAssembly, HugeTexturesAreHeldAtTheLargestSideWithinTheModelsBudgetAndDecodedOncePerFile)
{
    // Nine surfaces, each its own picture: eight 2048x2048 and one 4096x4096, 144 MB when each is
    // held at 2048x2048, over the budget.
    TempDir game;
    const std::string folder = "models/players/huge/";
    std::vector<fl::test::BoxSurface> boxes;
    std::string skin;
    for (int i = 0; i < 9; ++i) {
        const std::string name = std::string("head") + static_cast<char>('a' + i);
        const float z = static_cast<float>(i);
        boxes.push_back({name, {-5, -5, z}, {5, 5, z + 1}});
        skin += name + "," + folder + "h_" + std::to_string(i) + ".tga\n";
        game.write(folder + "h_" + std::to_string(i) + ".tga",
                   hugeTga(i == 0 ? 4096 : 2048, static_cast<std::uint8_t>(10 * i)));
    }
    game.write(folder + "lower.md3",
               fl::test::boxMd3({{"l_legs", {-10, -10, 0}, {10, 10, 20}}}, {{"tag_torso", {0, 0, 20}}}));
    game.write(folder + "upper.md3",
               fl::test::boxMd3({{"u_torso", {-10, -10, 0}, {10, 10, 20}}}, {{"tag_head", {0, 0, 20}}}));
    game.write(folder + "head.md3", fl::test::boxMd3(boxes, {}));
    game.write(folder + "animation.cfg", fl::test::animationConfig(0, 1, 0, 20));
    game.write(folder + "lower_default.skin", "l_legs," + folder + "h_0.tga\n");
    game.write(folder + "upper_default.skin", "u_torso," + folder + "h_1.tga\n");
    game.write(folder + "head_default.skin", skin);

    fl::ImageCache cache(512u << 20);
    fl::PlayerOptions options;
    options.cache = &cache;
    const auto assembly = load(game, "huge", options);
    std::size_t held = 0;
    for (const auto& image : assembly.images()) {
        EXPECT_LE(image->width, fl::kMaxTextureSide);
        EXPECT_LE(image->height, fl::kMaxTextureSide);
        held += image->rgba.size();
    }
    EXPECT_LE(held, fl::kModelImageBytes);
    const auto& head = assembly.textures(fl::BodyPart::Head);
    ASSERT_EQ(head.size(), 9u);
    EXPECT_EQ(assembly.images()[head[0].image]->width, 2048);
    EXPECT_LT(assembly.images()[head[8].image]->width, 2048) << "halved to fit the budget";
    EXPECT_EQ(assembly.images()[head[8].image]->pixel(0, 0)[2], 80) << "a halved picture keeps its colours";
    EXPECT_EQ(cache.decodes(), 9u);

    // Loaded again (the Finish screen after the image screen): nothing is decoded again, and the
    // pictures are the same ones, not copies.
    const auto again = load(game, "huge", options);
    EXPECT_EQ(cache.decodes(), 9u);
    EXPECT_EQ(again.images()[again.textures(fl::BodyPart::Head)[3].image], assembly.images()[head[3].image]);
    // A file changed on disk is decoded again.
    game.write(folder + "h_3.tga", hugeTga(256, 7));
    const auto changed = load(game, "huge", options);
    EXPECT_EQ(cache.decodes(), 10u);
    EXPECT_EQ(changed.images()[changed.textures(fl::BodyPart::Head)[3].image]->width, 256);
}
