/*
 * Tests the template program's own .md3 reader, which gives only the surface and tag names. It
 * checks that the names come out as the game derives them, that each bad header field and every
 * truncation is refused, and that the error carries the file's path. The cases mirror those for
 * the game library's reader, with offsets for the bytes md3Bytes builds.
 */
#include "fennerlode-templates/Md3Reader.h"

#include "base/Error.h"
#include "templates/Md3Bytes.h"

#include <gtest/gtest.h>

using fl::test::md3Bytes;
using fl::test::putInt;

TEST(Md3Reader, NamesSurfacesAsTheGameDoes)
{
    // Surface names lose their letter case and a trailing "_digits", so "H_Head_1" becomes
    // "h_head"; tags pass through unchanged.
    const auto names = fl::readMd3Names(md3Bytes({"H_Head_1", "u_torso", "x_", std::string(62, 'l') + "_2"},
                                                 {"tag_head", "tag_weapon"}),
                                        "upper.md3");
    const std::vector<std::string> surfaces{"h_head", "u_torso", "x_", std::string(62, 'l')};
    EXPECT_EQ(names.surfaces, surfaces);
    EXPECT_EQ(names.tags, (std::vector<std::string>{"tag_head", "tag_weapon"}));
}

TEST(Md3Reader, RefusesWhatTheGameWouldNotLoad)
{
    const std::string good = md3Bytes({"h_head", "h_eyes"}, {"tag_head"});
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
        {"a surface of no size", 108 + 112 + 104, 0},
        {"a surface running past the end", 108 + 112 + 104, 1 << 30},
    };
    // putInt writes one value into a fresh copy of the good file, so each throw points to that one
    // field.
    for (const auto& c : cases) {
        std::string bytes = good;
        putInt(bytes, c.at, c.value);
        EXPECT_THROW(fl::readMd3Names(bytes, "head.md3"), fl::Error) << c.name;
    }
    // Every cut-short file is refused, never read past its end.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_THROW(fl::readMd3Names(good.substr(0, size), "head.md3"), fl::Error) << size;
    EXPECT_NO_THROW(fl::readMd3Names(good, "head.md3"));
}

TEST(Md3Reader, TheRefusalNamesTheFile)
{
    try {
        fl::readMd3Names("IDP2", "models/players/x/head.md3");
        FAIL();
    } catch (const fl::Error& error) {
        EXPECT_EQ(error.path(), "models/players/x/head.md3");
    }
}
