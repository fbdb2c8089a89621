// Originals that are shaders of the model: the image they draw is the one to paint, and the
// skin's own shader script gives the author's images the effects the shaders had.
#include "skins/SkinShaders.h"

#include "wizard/WizardNames.h"
#include "base/Platform.h"
#include "game/Zips.h"
#include "game/formats/ShaderEffects.h"
#include "skins/ModelTemplate.h"
#include "skins/Originals.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fl;
using fl::test::TempDir;

namespace {

// Kyonshi's shaders in small: the torso shines with an environment map, the sleeve draws the
// torso's image blended and two-sided, the hands are a shader that draws as a bare image would.
const char* const kScript = R"(models/players/tiny/torso
{
	{
		map models/players/tiny/torso.tga
		rgbGen lightingDiffuse
	}
	{
		map textures/effects/envmapgold.tga
		blendfunc add
		rgbGen lightingDiffuse
		tcGen environment
	}
	{
		map models/players/tiny/torso.tga
		blendfunc blend
		rgbGen lightingDiffuse
	}
}
models/players/tiny/sleeve
{
	cull disable
	{
		map models/players/tiny/torso.tga
		blendfunc blend
		rgbGen lightingDiffuse
		alphaGen wave sin 0.8 0 0 0
	}
}
models/players/tiny/hands
{
	{
		map models/players/tiny/hands.tga
		rgbGen lightingDiffuse
	}
}
)";

class SkinShadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fl::test::writeZip(joinPath(game.path(), "pak0.pk3"),
                           {{"models/players/tiny/upper_default.skin",
                             "u_torso,models/players/tiny/torso.tga\nu_sleeve,models/players/tiny/sleeve.tga\n"
                             "u_hands,models/players/tiny/hands.tga\n"},
                            {"models/players/tiny/torso.tga", "torso"},
                            {"models/players/tiny/hands.tga", "hands"},
                            {"textures/effects/envmapgold.tga", "gold"},
                            {"scripts/", ""},
                            {"scripts/player_tiny.shader", kScript}});
        lines = {":upupper",
                 "#01torso",
                 "#02sleeve",
                 "#03hands",
                 "up01u_torso,models/players/tiny/",
                 "up02u_sleeve,models/players/tiny/",
                 "up03u_hands,models/players/tiny/"};
        state.Baseq3Path = game.path();
        state.ModelName = "tiny";
        state.SkinName = "fx";
        loadModelTemplateLines(state, lines, "tiny.cfg");
        state.ImageFile[0] = "fx_torso.tga";
        state.ImageFile[1] = "fx_sleeve.tga";
        state.ImageFile[2] = "fx_hands.tga";
        model = game.make("models/players/tiny");
    }

    std::string script(const SkinShaders& shaders)
    {
        std::string text;
        for (const auto& line : shaders.lines)
            text += line + "\n";
        return text;
    }

    TempDir game;
    std::vector<std::string> lines;
    WizardState state;
    std::string model;
};

} // namespace

TEST_F(SkinShadersTest, AShaderOriginalNamesTheImageItDrawsAndHow)
{
    const GameFileSystem files({game.path()});
    const ShaderIndex index = readShaderIndex(files);
    const OriginalImage sleeve = findOriginal(state, lines, 1, files, &index);
    EXPECT_EQ(sleeve.texture, "models/players/tiny/sleeve.tga");
    EXPECT_EQ(sleeve.image, "models/players/tiny/torso.tga");
    ASSERT_TRUE(sleeve.file);
    EXPECT_EQ(sleeve.file->name, "models/players/tiny/torso.tga");
    EXPECT_EQ(shaderExplanation(sleeve), "sleeve: a shader of the model, drawing torso.tga blended and two-sided");
    EXPECT_EQ(shaderExplanation(findOriginal(state, lines, 0, files, &index)),
              "torso: a shader of the model, drawing torso.tga with an environment map");
    // Without the index the sleeve is an image the game does not have.
    EXPECT_FALSE(findOriginal(state, lines, 1, files).file);

    // Copy originals copies the image the sleeve draws, and misses nothing.
    const CopiedOriginals copied = copyOriginals(state, lines, files, model, &index);
    EXPECT_EQ(copied.written, (std::vector<std::string>{"fx_torso.tga", "fx_hands.tga"}));
    EXPECT_TRUE(copied.missing.empty()) << copied.missing.front();
}

TEST_F(SkinShadersTest, EachImageThatReplacesAShaderWithEffectsGetsItsStages)
{
    const GameFileSystem files({game.path()});
    const SkinShaders shaders = skinShaders(state, lines, files, readShaderIndex(files));
    EXPECT_EQ(shaders.images, (std::vector<std::string>{"fx_torso.tga (as torso: with an environment map)",
                                                        "fx_sleeve.tga (as sleeve: blended and two-sided)"}));
    EXPECT_TRUE(shaders.notes.empty());
    const std::string text = script(shaders);
    // The names the .skin lines make the engine look up, with the author's images in the stages.
    const auto torso = findShaderEffects(text, "models/players/tiny/fx_torso.tga");
    ASSERT_TRUE(torso);
    EXPECT_EQ(torso->refusal, "");
    ASSERT_EQ(torso->stages.size(), 3u);
    EXPECT_EQ(torso->stages[0].images, std::vector<std::string>{"models/players/tiny/fx_torso.tga"});
    EXPECT_EQ(torso->stages[1].images, std::vector<std::string>{"textures/effects/envmapgold.tga"});
    EXPECT_EQ(torso->stages[2].images, std::vector<std::string>{"models/players/tiny/fx_torso.tga"});
    const auto sleeve = findShaderEffects(text, "models/players/tiny/fx_sleeve.tga");
    ASSERT_TRUE(sleeve);
    EXPECT_TRUE(sleeve->twoSided);
    EXPECT_EQ(sleeve->stages.at(0).images, std::vector<std::string>{"models/players/tiny/fx_sleeve.tga"});
    EXPECT_TRUE(sleeve->stages.at(0).blended);
    // The hands' shader draws as a bare image does: nothing to carry.
    EXPECT_FALSE(findShaderEffects(text, "models/players/tiny/fx_hands.tga"));
    // The game reads the script whole.
    EXPECT_EQ(readShaderEffects(text).size(), 2u);
}

// Team colours name red and blue versions of each image in the team .skin files: they keep the
// effects too.
TEST_F(SkinShadersTest, TheTeamVersionsOfAnImageGetTheSameShader)
{
    const GameFileSystem files({game.path()});
    const std::string text = script(skinShaders(state, lines, files, readShaderIndex(files), true));
    for (const char* name : {"models/players/tiny/fx_sleeve", "models/players/tiny/fx_sleeve_red",
                             "models/players/tiny/fx_sleeve_blue", "models/players/tiny/fx_torso_blue"}) {
        const auto shader = findShaderEffects(text, name);
        ASSERT_TRUE(shader) << name;
        EXPECT_EQ(shader->stages.at(0).images, std::vector<std::string>{std::string(name) + ".tga"});
    }
    EXPECT_EQ(readShaderEffects(text).size(), 6u);
}

TEST_F(SkinShadersTest, OneImageInThePlaceOfTwoShadersKeepsTheFirstAndSaysSo)
{
    state.ImageFile[1] = "fx_torso.tga";
    const GameFileSystem files({game.path()});
    const SkinShaders shaders = skinShaders(state, lines, files, readShaderIndex(files));
    EXPECT_EQ(shaders.images, std::vector<std::string>{"fx_torso.tga (as torso: with an environment map)"});
    ASSERT_EQ(shaders.notes.size(), 1u);
    EXPECT_EQ(shaders.notes[0], "fx_torso.tga takes the place of both torso and sleeve, which the model draws "
                                "differently: it keeps the effects of torso only (give sleeve an image of its own "
                                "to keep its effects)");
}

TEST_F(SkinShadersTest, TheScriptIsWrittenOnceAndAnotherFileIsNeverReplaced)
{
    const GameFileSystem files({game.path()});
    const SkinShaders shaders = skinShaders(state, lines, files, readShaderIndex(files));
    const std::string path = joinPath(joinPath(game.path(), "scripts"), "fx.shader");
    EXPECT_EQ(skinShaderPath(state), path);
    EXPECT_EQ(WriteSkinShaders(state, shaders), ShaderScriptOutcome::Written);
    const std::string written = test::slurp(path);
    EXPECT_NE(written.find("models/players/tiny/fx_sleeve\r\n{"), std::string::npos) << written;
    // Again, as a Create after a failure does: the same text is the skin's own.
    EXPECT_EQ(WriteSkinShaders(state, shaders), ShaderScriptOutcome::Written);

    // The author's own file of that name stays as it is.
    writeBytes(path, "// mine\n");
    EXPECT_EQ(WriteSkinShaders(state, shaders), ShaderScriptOutcome::Kept);
    EXPECT_EQ(test::slurp(path), "// mine\n");

    // The skin's own script in the index (an earlier run) is not taken for the model's.
    writeBytes(path, written);
    const GameFileSystem again({game.path()});
    EXPECT_EQ(script(skinShaders(state, lines, again, readShaderIndex(again))), script(shaders));
    EXPECT_EQ(WriteSkinShaders(state, {}), ShaderScriptOutcome::None);
}
