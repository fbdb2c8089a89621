/*
 * Checks that parseShaderDefinition turns a shader body into stages whose blend factors, depth
 * write, colour and alpha generation, culling and sort match what each case expects, and that it
 * sets failed where the cases say parsing stops. Most tests go through a helper that parses from
 * offset 0 and calls finish() before anything is read. The last test first asks
 * ShaderIndex.findSource for the winning script and offset. It then parses that script from the
 * offset directly, without finish().
 */
#include "game/formats/Shader.h"
#include "game/formats/ShaderDefinition.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses from the start of body under the name "test", then calls finish(), so sort and the stage
// values are read only after finishing.
fl::ShaderDefinition parsed(const std::string& body)
{
    auto shader = fl::parseShaderDefinition(body, 0, "test");
    shader.finish();
    return shader;
}

} // namespace

TEST(ShaderDefinition, StagesKeepTheRenderersStateBits)
{
    using fl::BlendFactor;
    // One row per single-stage shader. src and dst are checked only when blend is true, so the
    // One/Zero written on opaque rows is never asserted. sort is compared exactly as a float.
    const struct {
        const char* name;
        std::string stage;
        bool blend;
        BlendFactor src, dst;
        bool depthWrite;
        fl::RgbGen rgbGen;
        fl::AlphaGen alphaGen;
        float sort;
    } cases[] = {
        {"opaque map", "map a.tga", false, BlendFactor::One, BlendFactor::Zero, true, fl::RgbGen::IdentityLighting,
         fl::AlphaGen::Identity, 3},
        {"add", "map a.tga\nblendFunc add", true, BlendFactor::One, BlendFactor::One, false,
         fl::RgbGen::IdentityLighting, fl::AlphaGen::Identity, 9},
        {"filter multiplies, so its colour is identity", "map a.tga\nblendfunc filter", true, BlendFactor::DstColor,
         BlendFactor::Zero, false, fl::RgbGen::Identity, fl::AlphaGen::Skip, 9},
        {"blend", "map a.tga\nblendFunc blend", true, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, false,
         fl::RgbGen::IdentityLighting, fl::AlphaGen::Identity, 9},
        {"GL_ONE GL_ZERO is opaque and writes depth", "map a.tga\nblendFunc GL_ONE GL_ZERO", false, BlendFactor::One,
         BlendFactor::Zero, true, fl::RgbGen::IdentityLighting, fl::AlphaGen::Identity, 3},
        {"factors by name, any case", "map a.tga\nblendFunc gl_dst_color GL_ONE_MINUS_SRC_COLOR", true,
         BlendFactor::DstColor, BlendFactor::OneMinusSrcColor, false, fl::RgbGen::Identity, fl::AlphaGen::Skip, 9},
        {"an unknown factor becomes GL_ONE", "map a.tga\nblendFunc GL_FOO GL_BAR", true, BlendFactor::One,
         BlendFactor::One, false, fl::RgbGen::IdentityLighting, fl::AlphaGen::Identity, 9},
        {"depthWrite after a blend keeps depth and sorts see-through", "map a.tga\nblendFunc blend\ndepthWrite", true,
         BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, true, fl::RgbGen::IdentityLighting,
         fl::AlphaGen::Identity, 5},
        {"lightingDiffuse skips the alpha", "map a.tga\nrgbGen lightingDiffuse", false, BlendFactor::One,
         BlendFactor::Zero, true, fl::RgbGen::LightingDiffuse, fl::AlphaGen::Skip, 3},
        {"rgbGen vertex brings alphaGen vertex", "map a.tga\nrgbGen vertex", false, BlendFactor::One, BlendFactor::Zero,
         true, fl::RgbGen::Vertex, fl::AlphaGen::Vertex, 3},
        {"specular stage", "map a.tga\nblendFunc GL_SRC_ALPHA GL_ONE\nalphaGen lightingSpecular", true,
         BlendFactor::SrcAlpha, BlendFactor::One, false, fl::RgbGen::IdentityLighting, fl::AlphaGen::LightingSpecular,
         9},
    };
    // SCOPED_TRACE tags each failure with the row's name, since every row runs through the same
    // assertions.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the stage text in a shader brace and a stage brace, each on its own line, so
        // "blendFunc add" becomes "{\n{\nmap a.tga\nblendFunc add\n}\n}" and yields exactly one
        // stage.
        const auto shader = parsed("{\n{\n" + c.stage + "\n}\n}");
        // ASSERT stops this row before stages[0] is indexed on a failed or empty parse.
        ASSERT_FALSE(shader.failed) << shader.error;
        ASSERT_EQ(shader.stages.size(), 1u);
        const auto& stage = shader.stages[0];
        EXPECT_EQ(stage.blend, c.blend);
        if (c.blend) {
            EXPECT_EQ(stage.srcBlend, c.src);
            EXPECT_EQ(stage.dstBlend, c.dst);
        }
        EXPECT_EQ(stage.depthWrite, c.depthWrite);
        EXPECT_EQ(stage.rgbGen, c.rgbGen);
        EXPECT_EQ(stage.alphaGen, c.alphaGen);
        // The "depthWrite after a blend" row expects 5, while other blended rows expect 9 and
        // opaque rows 3. So depthWrite on a blended stage changes the shader's sort as well as the
        // stage's depth bit.
        EXPECT_EQ(shader.sort, c.sort);
    }
}

TEST(ShaderDefinition, ReadsTheStageSettings)
{
    // General keywords come before the first stage brace. qer_editorimage carries an extra word
    // ("bar") that must not make the parse fail.
    const auto shader = parsed(R"({
        cull disable
        surfaceparm nodraw
        qer_editorimage foo.tga bar
        {
            clampMap /models/x/y.tga
            alphaFunc GE128
            depthFunc equal
            rgbGen const ( 1 0.5 0 )
            alphaGen wave triangle 0.5 0.25 0.1 2
            tcGen vector ( 1 0 0 ) ( 0 0 1 )
            tcMod rotate 30
            tcMod scroll 0.5 -1
            tcMod stretch sawtooth 1 0.5 0 1
            tcMod transform 1 2 3 4 5 6
            tcMod turb 0 0.1 0.2 3
            tcMod scale 2 3
        }
        {
            animMap 4 a.tga b.tga c.tga
            rgbGen wave sin 0 1 0 1
            tcGen environment
        }
        {
            map $whiteimage
            alphaFunc LT128
        }
    })");
    ASSERT_FALSE(shader.failed) << shader.error;
    EXPECT_EQ(shader.cull, fl::CullFace::None);
    EXPECT_TRUE(shader.nodraw);
    ASSERT_EQ(shader.stages.size(), 3u);
    const auto& a = shader.stages[0];
    EXPECT_EQ(a.images, std::vector<std::string>{"/models/x/y.tga"});
    EXPECT_TRUE(a.clamp);
    EXPECT_EQ(a.alphaTest, fl::AlphaTest::Ge128);
    EXPECT_TRUE(a.depthEqual);
    EXPECT_EQ(a.rgbGen, fl::RgbGen::Const);
    // rgbGen const ( 1 0.5 0 ) becomes 255, 127, 0: 0.5 times 255 is 127.5, which the expected 127
    // shows is cut, not rounded.
    EXPECT_EQ(a.constant[0], 255);
    EXPECT_EQ(a.constant[1], 127);
    EXPECT_EQ(a.constant[2], 0);
    EXPECT_EQ(a.alphaGen, fl::AlphaGen::Wave);
    EXPECT_EQ(a.alphaWave.func, fl::WaveFunc::Triangle);
    EXPECT_FLOAT_EQ(a.alphaWave.frequency, 2);
    EXPECT_EQ(a.tcGen, fl::TcGen::Vector);
    EXPECT_FLOAT_EQ(a.tcGenVectors[1][2], 1);
    // Six tcMods are written in the first stage but only four are expected. The first four
    // (rotate, scroll, stretch, transform) are kept and turb and scale are dropped.
    ASSERT_EQ(a.tcMods.size(), 4u) << "the renderer holds 4 tcMods a stage";
    EXPECT_EQ(a.tcMods[0].kind, fl::TcMod::Kind::Rotate);
    EXPECT_EQ(a.tcMods[1].kind, fl::TcMod::Kind::Scroll);
    EXPECT_FLOAT_EQ(a.tcMods[1].scroll[1], -1);
    EXPECT_EQ(a.tcMods[2].kind, fl::TcMod::Kind::Stretch);
    EXPECT_EQ(a.tcMods[2].wave.func, fl::WaveFunc::Sawtooth);
    EXPECT_EQ(a.tcMods[3].kind, fl::TcMod::Kind::Transform);
    // tcMod transform 1 2 3 4 5 6 is read as a 2x2 matrix {{1,2},{3,4}} and a translation {5,6}.
    // So matrix[1][0] is 3 and translate[1] is 6.
    EXPECT_FLOAT_EQ(a.tcMods[3].matrix[1][0], 3);
    EXPECT_FLOAT_EQ(a.tcMods[3].translate[1], 6);
    const auto& b = shader.stages[1];
    EXPECT_EQ(b.images, (std::vector<std::string>{"a.tga", "b.tga", "c.tga"}));
    EXPECT_FLOAT_EQ(b.animationSpeed, 4);
    EXPECT_EQ(b.rgbGen, fl::RgbGen::Wave);
    EXPECT_EQ(b.tcGen, fl::TcGen::Environment);
    // map $whiteimage sets the stage's source to White rather than being kept as an image name.
    EXPECT_EQ(shader.stages[2].source, fl::StageImage::White);
    EXPECT_EQ(shader.stages[2].alphaTest, fl::AlphaTest::Lt128);
}

TEST(ShaderDefinition, StopsWhereTheRendererStops)
{
    // Each row gives how many stages survive and whether failed is set. Stages read before a stop
    // are still counted.
    const struct {
        const char* name;
        std::string body;
        std::size_t stages;
        bool failed;
    } cases[] = {
        {"an unknown stage keyword ends the shader after the image was found",
         "{ { map a.tga\nfrobnicate 1\n} { map b.tga\n} }", 1, true},
        {"an unknown general keyword", "{ { map a.tga\n} frobnicate\n{ map b.tga\n} }", 1, true},
        {"no stages at all: the renderer ignores the shader", "{ surfaceparm nodraw\n}", 0, true},
        {"deformVertexes is read and not drawn", "{ deformVertexes wave 100 sin 0 1 0 1\n{ map a.tga\n} }", 1, false},
        {"more than 8 stages",
         "{ " +
             [] {
                 // Builds nine identical stages. The row expects eight kept and failed set.
                 std::string s;
                 for (int i = 0; i < 9; ++i)
                     s += "{ map a.tga\n} ";
                 return s;
             }()
             + "}",
         8, true},
        {"back culling", "{ cull back\n{ map a.tga\n} }", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shader = parsed(c.body);
        EXPECT_EQ(shader.stages.size(), c.stages);
        EXPECT_EQ(shader.failed, c.failed) << shader.error;
    }
    // deformVertexes does not fail the shader. It is listed in notDrawn as its keyword plus its
    // first argument.
    EXPECT_EQ(parsed("{ deformVertexes wave 100 sin 0 1 0 1\n{ map a.tga\n} }").notDrawn,
              std::vector<std::string>{"deformVertexes wave"});
    EXPECT_EQ(parsed("{ cull back\n{ map a.tga\n} }").cull, fl::CullFace::Back);
}

TEST(ShaderDefinition, FoundThroughTheIndexAtTheWinningDefinition)
{
    // Two scripts define the shader: the later-listed one wins; within a script, the first.
    const std::string first = "x/y\n{\n{\nmap first.tga\n}\n}\n";
    // The second script has a comment line and two definitions of x/y. The first of them
    // (second.tga, blendFunc add) is the one the index must point at.
    const std::string second = "// comment\nx/y { { map second.tga\nblendFunc add\n} }\nx/y { { map third.tga\n} }\n";
    fl::ShaderIndex index({{"scripts/a.shader", first}, {"scripts/b.shader", second}});
    // The lookup name differs in case and carries an extension, and still finds x/y.
    const auto source = index.findSource("X/Y.tga");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->scriptPath, "scripts/b.shader");
    // Parses the winning script's text from the offset the index returned, so the parser starts at
    // that definition rather than the script's start.
    const auto shader = fl::parseShaderDefinition(second, source->offset, "x/y");
    ASSERT_EQ(shader.stages.size(), 1u);
    EXPECT_EQ(shader.stages[0].images[0], "second.tga");
    EXPECT_TRUE(shader.stages[0].blend);
    // An undefined name gives an empty result rather than a source.
    EXPECT_FALSE(index.findSource("x/z"));
}
