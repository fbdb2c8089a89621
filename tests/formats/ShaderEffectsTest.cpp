/*
 * Checks the summary that readShaderEffects and findShaderEffects give of a model shader.
 * paintedImage picks the image an author would paint, and drawingDescription gives a short phrase
 * for how the shader draws it ("" when none applies). carriesEffects tells whether the shader does
 * more than a bare image would, and refusal holds the reason the shader could not be read. The
 * last test takes the result of findShaderEffects and calls rewrittenShader with a new name and
 * the author's image path. It then reads the output back to confirm the stages survive unchanged
 * except for that path.
 */
#include "game/formats/ShaderEffects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expects exactly one definition. On an empty result it returns a default ShaderEffects, so the
// later checks fail on their values instead of calling front() on an empty vector.
fl::ShaderEffects only(const std::string& script)
{
    const auto definitions = fl::readShaderEffects(script);
    EXPECT_EQ(definitions.size(), 1u) << script;
    return definitions.empty() ? fl::ShaderEffects{} : definitions.front();
}

} // namespace

// OpenArena's own model shaders (kyonshi, gargoyle) and the plain cases around them: which image
// an author paints, how the shader draws it, and whether an image in its place loses something.
TEST(ShaderEffects, TellsWhatAModelShaderDrawsAndHow)
{
    // painted is the image expected from paintedImage, description the phrase expected from
    // drawingDescription ("" when none), and effects whether carriesEffects should be true.
    const struct {
        const char* name;
        const char* script;
        const char* painted;
        const char* description;
        bool effects;
    } cases[] = {
        {"blended, two-sided", R"(models/players/kyonshi/sleeve
{
	cull disable
	{
		map models/players/kyonshi/torso.tga
		blendfunc blend
		rgbGen lightingDiffuse
		alphaGen wave sin 0.8 0 0 0
	}
})",
         "models/players/kyonshi/torso.tga", "blended and two-sided", true},
        {"alpha-tested, two-sided", "x { cull none { map m/hair.tga rgbGen lightingDiffuse alphaFunc GE128 } }",
         "m/hair.tga", "alpha-tested and two-sided", true},
        {"an environment map over the image", R"(models/players/kyonshi/torso
{
	{ map models/players/kyonshi/torso.tga
	  rgbGen lightingDiffuse }
	{ map textures/effects/envmapgold.tga
	  blendfunc add
	  rgbGen lightingDiffuse
	  tcGen environment }
	{ map models/players/kyonshi/torso.tga
	  blendfunc blend
	  rgbGen lightingDiffuse }
})",
         "models/players/kyonshi/torso.tga", "with an environment map", true},
        {"specular shine", R"(g/red { { map g/red.tga
rgbGen lightingDiffuse } { map g/red.tga
blendfunc gl_src_alpha gl_one
rgbGen lightingDiffuse
alphaGen lightingSpecular
detail } })",
         "g/red.tga", "with additive shine", true},
        {"the painted image is not the environment's", R"(t { { map env/shell.tga
tcGen environment } { map m/torso.tga
blendfunc blend } })",
         "m/torso.tga", "with an environment map", true},
        {"white first", "w { { map $whiteimage\nrgbGen lightingDiffuse } { map m/skin.tga\nblendfunc filter } }",
         "m/skin.tga", "", true},
        {"plain: as the engine draws a bare image", "p { { map m/plain.tga\nrgbGen lightingDiffuse } }", "m/plain.tga",
         "", false},
        {"plain, editor settings aside",
         "p { qer_editorimage m/p.tga\nsurfaceparm nomarks\n{ clampmap m/p.tga\n"
         "rgbGen lightingDiffuse\ndepthWrite\nblendFunc GL_ONE GL_ZERO } }",
         "m/p.tga", "", false},
        {"no rgbGen: drawn at full brightness", "f { { map m/f.tga } }", "m/f.tga", "", true},
        {"two opaque stages", "s { { map m/a.tga\nrgbGen lightingDiffuse } { map m/a.tga\nrgbGen lightingDiffuse } }",
         "m/a.tga", "", true},
        {"refused: the engine draws its default shader", "r { { map m/r.tga\nrgbGen lightingDiffuse\nbogus } }",
         "m/r.tga", "", false},
    };
    // The "white first" row shows an empty description can still come with effects, and "refused"
    // shows a shader that cannot be read has none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fl::ShaderEffects shader = only(c.script);
        EXPECT_EQ(fl::paintedImage(shader), c.painted);
        EXPECT_EQ(fl::drawingDescription(shader), c.description);
        EXPECT_EQ(fl::carriesEffects(shader), c.effects);
    }
}

// What makes ParseShader or ParseStage give up, against what it reads past (a missing blendFunc
// factor, an unknown rgbGen, parameters on their line).
TEST(ShaderEffects, RefusesWhatTheEngineCannotParse)
{
    // Each row is looked up as "A.tga", which finds the shader named "a": case and extension do
    // not matter to the lookup.
    const struct {
        const char* script;
        const char* refusal; // text the refusal holds; "" when the engine reads the shader
    } cases[] = {
        {"a { { map m/a.tga\nrgbGen wave sin 0 1 0 1\nalphaGen const 0.5\ntcMod scroll 1 2\ntcGen vector ( 1 0 0 ) ( 0 "
         "1 0 ) } }",
         ""},
        {"a { deformVertexes wave 100 sin 0 1 0 1\ncull back\nsort additive\n{ map m/a.tga\nblendfunc\nrgbGen\n } }",
         ""},
        {"a { { map m/a.tga\nrgbGen wibble } }", ""},
        {"a { surfaceparm fog }", ""},
        {"a { { map m/a.tga\nshine } }", "unknown parameter 'shine'"},
        {"a { shine { map m/a.tga } }", "unknown general shader parameter 'shine'"},
        {"a { { map\nm/a.tga } }", "a map without its image"},
        {"a { { clampmap\n} }", "a clampmap without its image"},
        // On its line the brace is the image; the text then ends inside the shader.
        {"a { { clampmap } }", "no concluding '}'"},
        {"a { { animMap\nm/a.tga } }", "an animMap without its frequency"},
        {"a { { alphaFunc\n} }", "an alphaFunc without its function"},
        {"a { }", "it has no stages"},
        {"a { cull none }", "it has no stages"},
        {"a { fogParms 1 1 1 ) 2 { map m/a.tga } }", "fogParms colour"},
        {"a { { map m/a.tga } ", "no concluding '}'"},
        {"a { { map m/a.tga ", "no matching '}'"},
        {"a { { map m/1.tga\n} { map m/2.tga\n} { map m/3.tga\n} { map m/4.tga\n} { map m/5.tga\n} { map m/6.tga\n} "
         "{ map m/7.tga\n} { map m/8.tga\n} { map m/9.tga\n} }",
         "too many stages"},
        {"a ( { map m/a.tga } )", "expecting '{', found '('"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto shader = fl::findShaderEffects(c.script, "A.tga");
        // Every row has a shader named "a", so a result is expected even when the shader is
        // refused.
        ASSERT_TRUE(shader.has_value());
        // An empty refusal must match exactly. Any other is checked as a substring of the full
        // refusal text, which may say more.
        if (std::string(c.refusal).empty())
            EXPECT_EQ(shader->refusal, "");
        else
            EXPECT_NE(shader->refusal.find(c.refusal), std::string::npos) << shader->refusal;
    }
}

// The model's shader under the author's image's name: every token naming the painted image
// (any letter case, any extension, quoted or not) becomes the author's path, and nothing else
// changes, so that the shader reads back with the same stages.
TEST(ShaderEffects, RewritesTheStagesForTheAuthorsImage)
{
    // The script mixes a leading comment, an unrelated shader, a name in mixed case, a quoted
    // upper-case .jpg path and an animMap frame without an extension. All but the unrelated shader
    // name the same painted image.
    const std::string script = R"(// the model's
other { { map m/other.tga } }
models/players/kyonshi/Torso
{
	{
		map models/players/kyonshi/torso.tga // base
		rgbGen lightingDiffuse
	}
	{
		map textures/effects/envmapgold.tga
		blendfunc add
		tcGen environment
	}
	{
		map "Models/Players/Kyonshi/TORSO.jpg"
		blendfunc blend
	}
	{
		animMap 2 models/players/kyonshi/torso models/players/kyonshi/torso2.tga
	}
}
)";
    // Found through the image path, the shader keeps the name as written in the script ("Torso"),
    // not as looked up.
    const auto shader = fl::findShaderEffects(script, "models/players/kyonshi/torso.tga");
    ASSERT_TRUE(shader.has_value());
    EXPECT_EQ(shader->name, "models/players/kyonshi/Torso");
    // Arguments are the new shader name, the image to replace and the author's path that replaces
    // it.
    const std::string text =
        fl::rewrittenShader(*shader, "models/players/kyonshi/fx_torso", "models/players/kyonshi/torso.tga",
                            "models/players/kyonshi/fx_torso.png");
    // rfind(prefix, 0) == 0 tests that the text starts with prefix. The output opens with the new
    // name, keeps the tabs and line breaks, and keeps the trailing "// base" comment after the
    // replaced token.
    EXPECT_EQ(
        text.rfind("models/players/kyonshi/fx_torso\n{\n\t{\n\t\tmap models/players/kyonshi/fx_torso.png // base\n", 0),
        0u)
        << text;
    // Reads the rewritten text back under the author's image to show it parses without refusal and
    // with all four stages.
    const auto again = fl::findShaderEffects(text, "models/players/kyonshi/fx_torso.png");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->refusal, "");
    ASSERT_EQ(again->stages.size(), 4u);
    EXPECT_EQ(again->stages[0].images, std::vector<std::string>{"models/players/kyonshi/fx_torso.png"});
    EXPECT_EQ(again->stages[1].images, std::vector<std::string>{"textures/effects/envmapgold.tga"});
    EXPECT_EQ(again->stages[2].images, std::vector<std::string>{"models/players/kyonshi/fx_torso.png"});
    // The extensionless animMap frame is rewritten, while torso2.tga names another image and
    // stays.
    EXPECT_EQ(again->stages[3].images,
              (std::vector<std::string>{"models/players/kyonshi/fx_torso.png", "models/players/kyonshi/torso2.tga"}));
    // Only the matched shader is written out: neither the unrelated shader nor the script's other
    // text is copied.
    EXPECT_EQ(text.find("other"), std::string::npos);
}
