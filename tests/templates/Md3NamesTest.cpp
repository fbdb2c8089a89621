// The names a template takes from an .md3 model, read with the game library's model reader from
// the small models the template tests build.
#include "game/formats/Md3.h"

#include "base/Error.h"
#include "support/Bytes.h"
#include "support/Md3Builder.h"

#include <gtest/gtest.h>

using fl::test::md3Names;

// Each surface name comes back lower-cased with a trailing underscore and digits cut off:
// "H_Head_1" gives "h_head", and 62 l's plus "_2" give the 62 l's alone. "x_" keeps its underscore
// because no digit follows it, and tags keep their names unchanged.
TEST(Md3Names, SurfacesAndTagsAsTheGameNamesThem)
{
    const auto model = fl::readMd3(
        md3Names({"H_Head_1", "u_torso", "x_", std::string(62, 'l') + "_2"}, {"tag_head", "tag_weapon"}), "upper.md3");
    std::vector<std::string> surfaces;
    for (const auto& surface : model.surfaces)
        surfaces.push_back(surface.name);
    EXPECT_EQ(surfaces, (std::vector<std::string>{"h_head", "u_torso", "x_", std::string(62, 'l')}));
    ASSERT_EQ(model.tagCount, 2);
    EXPECT_EQ(model.tags[0].name, "tag_head");
    EXPECT_EQ(model.tags[1].name, "tag_weapon");
}

TEST(Md3Names, RefusesWhatTheGameWouldNotLoad)
{
    const std::string good = md3Names({"h_head", "h_eyes"}, {"tag_head"});
    // The two surface cases write 104 bytes past this offset in the bytes md3Names builds; the
    // reader test, which builds its bytes with md3Bytes, writes at a different sum.
    constexpr std::size_t firstSurface = 108 + 56 + 112;
    const struct {
        const char* name;
        std::size_t at;
        std::int32_t value;
    } cases[] = {
        {"another mark", 0, 0x33504449 + 1},
        {"another version", 4, 16},
        {"no frames", 76, 0},
        {"negative tag count", 80, -1},
        {"17 tags", 80, 17},
        {"33 surfaces", 84, 33},
        {"tags outside the file", 96, 1 << 30},
        {"surfaces outside the file", 100, static_cast<std::int32_t>(good.size())},
        {"a surface of no size", firstSurface + 104, 0},
        {"a surface running past the end", firstSurface + 104, 1 << 30},
    };
    // Each case overwrites one 32-bit value in a copy of a good file, so a throw can only come
    // from that field. "surfaces outside the file" sets the offset to the file's size exactly,
    // where no byte is left.
    for (const auto& c : cases) {
        fl::test::Bytes bytes{good};
        bytes.put(c.at, c.value);
        EXPECT_THROW(fl::readMd3(bytes.data, "head.md3"), fl::Error) << c.name;
    }
    // Every cut-short file is refused, never read past its end.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_THROW(fl::readMd3(good.substr(0, size), "head.md3"), fl::Error) << size;
    // The untouched file must load; otherwise the throws above would prove nothing.
    EXPECT_NO_THROW(fl::readMd3(good, "head.md3"));
}

TEST(Md3Names, TheRefusalNamesTheFile)
{
    try {
        // Four bytes are too few to be a model, so reading throws, and the error must carry the
        // path it was given.
        fl::readMd3("IDP2", "models/players/x/head.md3");
        FAIL();
    } catch (const fl::Error& error) {
        EXPECT_EQ(error.path(), "models/players/x/head.md3");
    }
}
