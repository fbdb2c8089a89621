/*
 * Checks GameTokens, the word splitter, and ShaderIndex, which maps shader names across several
 * scripts to their first image stage. The tokenizer cases fix blanks, comments, quotes, high
 * bytes, NUL and the 1023-character word cap. next(false) also refuses to cross a line break.
 * Index tests cover which script wins a name and that a script with bad braces is ignored whole.
 * They also cover how lookup names are cut and that the index stops growing at
 * kMaxShaderIndexBytes, reporting skipped scripts.
 */
#include "game/formats/Shader.h"
#include "game/formats/GameTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads tokens until next() returns an empty string, which the loop takes as the end of the text.
std::vector<std::string> tokensOf(const std::string& text)
{
    fl::GameTokens tokens(text);
    std::vector<std::string> out;
    for (std::string t = tokens.next(); !t.empty(); t = tokens.next())
        out.push_back(t);
    return out;
}

using Tokens = std::vector<std::string>;

} // namespace

TEST(GameTokens, SplitsAsTheGameParserDoes)
{
    // Each row is the text and the exact token list expected from it.
    const struct {
        const char* name;
        std::string text;
        Tokens tokens;
    } cases[] = {
        {"blanks and line breaks", " a\tb\r\nc  ", {"a", "b", "c"}},
        {"line comments", "a // b c\nd", {"a", "d"}},
        {"block comments", "a /* b\n c */ d /* open", {"a", "d"}},
        {"a comment start inside a word stays", "a//b c", {"a//b", "c"}},
        {"quotes keep blanks and end at the quote", "\"a b\"c \"d", {"a b", "c", "d"}},
        {"bytes from 0x80 on are blanks",
         "ab\xC3\xA9"
         "cd",
         {"ab", "cd"}},
        {"a NUL byte ends the text", std::string("a b\0c", 5), {"a", "b"}},
        {"braces are words", "x{ }", {"x{", "}"}},
        {"a word keeps 1023 characters", std::string(1100, 'w'), {std::string(1023, 'w')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokensOf(c.text), c.tokens);
    }
}

TEST(GameTokens, StopsAtALineBreakWhenAsked)
{
    // With false, next() does not pass a line break: after "map" the comment runs to the break, so
    // the second call returns "". With true, it crosses the break to "next".
    fl::GameTokens tokens("map // note\n next");
    EXPECT_EQ(tokens.next(false), "map");
    EXPECT_EQ(tokens.next(false), "");
    EXPECT_EQ(tokens.next(true), "next");
    EXPECT_EQ(tokens.next(true), "");
    EXPECT_TRUE(tokens.ended());
}

TEST(Shader, FindsTheFirstImageStage)
{
    // Two stages come before the real image: $lightmap and $whiteimage. The image stage spells its
    // keyword "MAP", and a fourth stage follows it that must not be chosen.
    const std::string text = "models/players/sarge/red\n"
                             "{\n"
                             "  cull disable\n"
                             "  { map $lightmap\n rgbGen identity }\n"
                             "  { map $whiteimage }\n"
                             "  {\n    MAP models/players/sarge/red_glow.tga\n    blendFunc add\n  }\n"
                             "  { map models/players/sarge/second.tga }\n"
                             "}\n"
                             "models/players/sarge/anim { { animMap 10 a1.tga a2.tga } }\n"
                             "models/players/sarge/clamp { { clampMap c.tga } }\n"
                             "models/players/sarge/flat { cull none }\n";
    const fl::ShaderIndex shaders({{"scripts/sarge.shader", text}});
    const struct {
        const char* name;
        const char* lookup;
        const char* map; // nullptr: no image
    } cases[] = {
        {"skips $lightmap and $whiteimage, any case of keyword", "models/players/sarge/red",
         "models/players/sarge/red_glow.tga"},
        {"the name's extension is cut and its case ignored", "Models/Players/Sarge/RED.tga",
         "models/players/sarge/red_glow.tga"},
        {"animMap gives its first image", "models/players/sarge/anim.jpg", "a1.tga"},
        {"clampMap", "models/players/sarge/clamp", "c.tga"},
        {"a shader without an image stage", "models/players/sarge/flat", nullptr},
        {"an unknown shader", "models/players/sarge/blue", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For rows with an expected image, defines() must also be true. Rows without one check
        // only that findImage gives nothing, since "flat" is defined yet has no image.
        const auto found = shaders.findImage(c.lookup);
        if (!c.map) {
            EXPECT_FALSE(found);
            continue;
        }
        EXPECT_TRUE(shaders.defines(c.lookup));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->map, c.map);
        EXPECT_EQ(found->scriptPath, "scripts/sarge.shader");
    }
}

TEST(Shader, FollowsTheGamesScriptOrder)
{
    const fl::ShaderScript first{"scripts/a.shader", "skin { { map first.tga } }"};
    const fl::ShaderScript second{"scripts/b.shader", "skin { { map second.tga } }"};
    // broken opens "other" without closing it; noBrace follows "other" with words instead of a
    // brace. Both scripts are ignored, so skin from them never counts.
    const fl::ShaderScript broken{"scripts/c.shader", "skin { { map broken.tga } }\nother { { map x.tga }"};
    const fl::ShaderScript noBrace{"scripts/d.shader", "skin { { map nobrace.tga } }\nother map x.tga"};
    // The script listed last wins; one with unmatched braces is ignored whole.
    EXPECT_EQ(fl::ShaderIndex({first, second}).findImage("skin")->map, "second.tga");
    EXPECT_EQ(fl::ShaderIndex({second, first}).findImage("skin")->map, "first.tga");
    const fl::ShaderIndex withBroken({first, broken, noBrace});
    EXPECT_EQ(withBroken.findImage("skin")->scriptPath, "scripts/a.shader");
    // Expected order is d before c, not their listing order.
    EXPECT_EQ(withBroken.ignoredScripts(), (std::vector<std::string>{"scripts/d.shader", "scripts/c.shader"}));
    // An ignored script contributes nothing, not even its well-formed first shader.
    EXPECT_FALSE(fl::ShaderIndex({broken}).defines("skin"));
    EXPECT_FALSE(fl::ShaderIndex({broken}).defines("other"));
    // Within one script, the first definition wins.
    EXPECT_EQ(fl::ShaderIndex({{"s", "Skin { { map one.tga } }\nskin { { map two.tga } }"}}).findImage("SKIN")->map,
              "one.tga");
}

TEST(Shader, CutsNamesAsTheGameDoes)
{
    // Only an extension after the last slash is cut. "models.v2" keeps its dot, and "a.b.c" loses
    // only ".c".
    EXPECT_EQ(fl::shaderLookupName("models/players/sarge/red.tga"), "models/players/sarge/red");
    EXPECT_EQ(fl::shaderLookupName("models.v2/players/x"), "models.v2/players/x");
    EXPECT_EQ(fl::shaderLookupName("a.b.c"), "a.b");
    // Names are cut to 63 characters: 80 'n's become 63.
    EXPECT_EQ(fl::shaderLookupName(std::string(80, 'n')), std::string(63, 'n'));
}

// A script of many shaders fills the index up to its limit and no further; later scripts are left
// out with a line each, and what was indexed still answers.
TEST(Shader, HoldsAtMostItsLimit)
{
    // 400000 tiny shaders of about 9 to 13 bytes each, enough to pass the index's byte limit
    // partway through this script.
    std::string many;
    for (int i = 0; i < 400000; ++i)
        many += "s" + std::to_string(i) + " { }\n";
    const fl::ShaderIndex shaders({{"scripts/a.shader", "first { { map first.tga } }"},
                                   {"scripts/many.shader", many},
                                   {"scripts/z.shader", "last { { map last.tga } }"}});
    // The 4096 leaves room for the entry that crosses the limit.
    EXPECT_LE(shaders.bytesHeld(), fl::kMaxShaderIndexBytes + 4096);
    EXPECT_EQ(shaders.findImage("first")->map, "first.tga");
    EXPECT_TRUE(shaders.defines("s0"));
    // The many-shader script is indexed only up to the limit, so its last shader and everything in
    // the later z.shader are missing.
    EXPECT_FALSE(shaders.defines("s399999"));
    EXPECT_FALSE(shaders.defines("last"));
    ASSERT_EQ(shaders.skippedScripts().size(), 2u);
    // 19 and 16 are the lengths of the script paths. Each skipped line begins with the path and
    // may go on with more text.
    EXPECT_EQ(shaders.skippedScripts()[0].compare(0, 19, "scripts/many.shader"), 0);
    EXPECT_EQ(shaders.skippedScripts()[1].compare(0, 16, "scripts/z.shader"), 0);
}
