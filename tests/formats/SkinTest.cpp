/*
 * Checks that fl::readSkinText turns skin text into surface, shader and tag entries, and that
 * fl::skinToken writes names that read back unchanged. The local Entry copies the three fields of
 * each read entry so a whole result can be compared with EXPECT_EQ and printed when it differs.
 * The cases cover line ends, comments, quotes, separators, a NUL, the surface limit and the
 * longest word.
 */
#include "game/formats/Skin.h"

#include <gtest/gtest.h>

namespace {

// Equality needs all three fields to match, so an entry that reads as a tag is never equal to a
// surface of the same name.
struct Entry {
    std::string surface;
    std::string shader;
    bool tag;
    bool operator==(const Entry& o) const { return surface == o.surface && shader == o.shader && tag == o.tag; }
};

// Gtest prints failed comparisons with this, for example {tag_head |  | tag} for a tag with an
// empty shader.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "{" << e.surface << " | " << e.shader << (e.tag ? " | tag" : "") << "}";
}

// Keeps the reader's order, so a case fails if entries come out reordered as well as if they
// differ.
std::vector<Entry> read(std::string_view text)
{
    std::vector<Entry> out;
    for (const auto& e : fl::readSkinText(text))
        out.push_back({e.surface, e.shader, e.tag});
    return out;
}

} // namespace

// The expected entries trace the reader's token rules: after "h_head," an empty path lets the next
// line's first token, u_torso, become the shader, and the rest, ",x.tga", becomes a surface with
// no shader. Only lower-case tag_ marks a tag, and it may sit anywhere in the name.
TEST(Skin, ReadsSkinsAsTheGameDoes)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
    } cases[] = {
        {"commas and CR LF",
         "h_head,models/a.tga\r\ntag_head,\r\n",
         {{"h_head", "models/a.tga", false}, {"tag_head", "", true}}},
        {"no commas, LF",
         "h_head models/a.tga\ntag_head\nu_torso\tb.tga\n",
         {{"h_head", "models/a.tga", false}, {"tag_head", "", true}, {"u_torso", "b.tga", false}}},
        {"last line without its end",
         "tag_torso\r\nl_legs,x/l.tga",
         {{"tag_torso", "", true}, {"l_legs", "x/l.tga", false}}},
        {"comments", "// made by hand\nh_head, /* face */ a.tga // the face\n/* gone\n", {{"h_head", "a.tga", false}}},
        {"quoted tokens", "\"h head\",\"models/a b.tga\"\r\n", {{"h head", "models/a b.tga", false}}},
        {"tag_ anywhere in the name", "my_tag_x a.tga\n", {{"my_tag_x", "", true}, {"a.tga", "", false}}},
        {"TAG_ in capitals is a surface",
         "TAG_HEAD,\r\nh_head,a.tga\r\n",
         {{"TAG_HEAD", "h_head", false}, {",a.tga", "", false}}},
        {"an empty path swallows the next surface",
         "h_head,\r\nu_torso,x.tga\r\n",
         {{"h_head", "u_torso", false}, {",x.tga", "", false}}},
        {"bytes above 127 separate",
         "h_head,a\xe9"
         "b.tga\n",
         {{"h_head", "a", false}, {"b.tga", "", false}}},
        {"a NUL ends the text", std::string("h_head,a.tga\0u_torso,b.tga", 25), {{"h_head", "a.tga", false}}},
        {"blank lines and nothing else", "\r\n\r\n  \t\r\n", {}},
        {"an unclosed quote runs to the end", "h_head,\"a.tga\r\n", {{"h_head", "a.tga\r\n", false}}},
    };
    // The case name is printed beside any failure, so one failing case does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.entries) << c.name;
}

// Each of the 300 surface lines is followed by a tag line, and only the non-tag entries are
// counted against fl::kMaxSkinSurfaces.
TEST(Skin, StopsAtTheGamesSurfaceLimit)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "s" + std::to_string(i) + ",a.tga\r\ntag_x,\r\n";
    const auto entries = fl::readSkinText(text);
    // count_if returns a signed difference type, so the limit is cast to long to compare like with
    // like.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const fl::SkinEntry& e) { return !e.tag; }),
              static_cast<long>(fl::kMaxSkinSurfaces));
}

// The limit falls between these two lengths: a 1024-character word leaves no entries at all, while
// 1023 characters still give the one entry.
TEST(Skin, AnOverlongWordEndsTheSkin)
{
    EXPECT_TRUE(fl::readSkinText(std::string(1024, 'a') + ",b.tga").empty());
    EXPECT_EQ(fl::readSkinText(std::string(1023, 'a') + ",b.tga").size(), 1u);
}

// An empty written form means the token cannot be written so that it reads back, for example a
// space next to a quote, a tab or a byte above 127.
TEST(Skin, TokensAreWrittenSoThatTheyReadBackUnchanged)
{
    const struct {
        std::string token;
        std::string written;
    } cases[] = {
        {"h_head", "h_head"},
        {"models/players/x/a.tga", "models/players/x/a.tga"},
        {"h head", "\"h head\""},
        {",x", "\",x\""},
        {"//x", "\"//x\""},
        {"/*x", "\"/*x\""},
        {"a\"b", "a\"b"},
        {"a \"b", ""},
        {"a\tb", ""},
        {"caf\xe9", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fl::skinToken(c.token), c.written) << c.token;
        // Tokens that cannot be written have nothing to read back.
        if (c.written.empty())
            continue;
        // The token is written as both surface and shader, and a second line follows to check that
        // a quoted token does not run on into it.
        const auto entries = fl::readSkinText(c.written + "," + c.written + "\r\nnext,b.tga\r\n");
        ASSERT_EQ(entries.size(), 2u) << c.token;
        EXPECT_EQ(entries[0].surface, c.token);
        EXPECT_EQ(entries[0].shader, c.token);
        EXPECT_EQ(entries[1].surface, "next");
    }
}
