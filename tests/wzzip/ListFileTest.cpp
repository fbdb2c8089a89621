#include "ListFile.h"

#include <gtest/gtest.h>

TEST(WzzipList, LinesSeparatorsAndBlanks)
{
    EXPECT_EQ(wzzip::parseListFile("a\\b.tga\r\n\r\n  \r\nc/d.skin\nlast"),
              (std::vector<std::string>{"a/b.tga", "c/d.skin", "last"}));
    EXPECT_EQ(wzzip::parseListFile(""), std::vector<std::string>{});
    EXPECT_EQ(wzzip::parseListFile("\r\n\n"), std::vector<std::string>{});
    EXPECT_EQ(wzzip::parseListFile("with blank.txt\r\n"), std::vector<std::string>{"with blank.txt"});
}

TEST(WzzipList, WildcardsIgnoreLetterCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"icon_red.*", "icon_red.TGA", true},  {"ICON_RED.*", "icon_red.tga", true},
        {"icon_red.*", "icon_red", false},     {"icon_red.*", "icon_red.", true},
        {"*", "", true},                       {"a?c", "abc", true},
        {"a?c", "ac", false},                  {"*.tga", "x.tga.bak", false},
        {"*a*b*", "xxaxxbxx", true},           {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"exact", "Exact", true},              {"exact", "exactly", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wzzip::matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(WzzipList, UnsafeNamesAreRefused)
{
    struct Case {
        const char* path;
        const char* name;
    };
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(wzzip::safeEntryName(c.path), c.name) << c.path;
}
