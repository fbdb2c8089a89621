/*
 * Tests the two helpers behind wzzip's list file. parseListFile splits list text into entry names.
 * safeEntryName normalises one name, or refuses it by returning an empty string.
 */
#include "ListFile.h"

#include <gtest/gtest.h>

TEST(WzzipList, LinesSeparatorsAndBlanks)
{
    // Both \r\n and \n end a line, backslashes become slashes, whitespace-only lines are dropped,
    // and a last line without an ending is still kept.
    EXPECT_EQ(wzzip::parseListFile("a\\b.tga\r\n\r\n  \r\nc/d.skin\nlast"),
              (std::vector<std::string>{"a/b.tga", "c/d.skin", "last"}));
    EXPECT_EQ(wzzip::parseListFile(""), std::vector<std::string>{});
    EXPECT_EQ(wzzip::parseListFile("\r\n\n"), std::vector<std::string>{});
    EXPECT_EQ(wzzip::parseListFile("with blank.txt\r\n"), std::vector<std::string>{"with blank.txt"});
}

TEST(WzzipList, UnsafeNamesAreRefused)
{
    struct Case {
        std::string_view path;
        const char* name;
    };
    // "a/..b/c" passes because only a whole ".." component is refused; the views built with
    // explicit lengths carry an embedded NUL.
    const Case cases[] = {
        {"models/players/x.tga", "models/players/x.tga"},
        {"./models//players\\x.tga", "models/players/x.tga"},
        {"a/..b/c", "a/..b/c"},
        {"../x", ""},
        {"a/../../x", ""},
        {"a\\..\\x", ""},
        {"/etc/passwd", ""},
        {"\\x", ""},
        {"C:x", ""},
        {"", ""},
        {std::string_view("..\0x", 4), ""},
        {std::string_view("a\0b", 3), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wzzip::safeEntryName(c.path), c.name) << c.path;
}
