/*
 * Tests the vanto.cfg settings file. WriteSettings stores five values as quoted records ending in
 * CR LF. ReadSettings and parseSettings read them back, and two presence checks report whether the
 * file is there. The tests use the relative name vanto.cfg inside the folder a TempDir(true)
 * gives, so each test opens one before it touches the file.
 */
#include "base/Error.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using fl::test::slurp;
using fl::test::TempDir;

namespace {

// Builds SettingsValues in the order that fieldsOf reads them back: baseq3 path, WinZip path,
// author name, e-mail, web.
fl::SettingsValues values(std::string a, std::string b, std::string c, std::string d, std::string e)
{
    return {std::move(a), std::move(b), std::move(c), std::move(d), std::move(e)};
}

// Both overloads list the five fields in one order, so a single EXPECT_EQ can compare a
// WizardState that was read with the values that were written.
std::vector<std::string> fieldsOf(const fl::WizardState& s)
{
    return {s.Baseq3Path, s.WinzipPath, s.AuthorName, s.AuthorEmail, s.AuthorWeb};
}

std::vector<std::string> fieldsOf(const fl::SettingsValues& v)
{
    return {v.baseq3Path, v.winzipPath, v.authorName, v.authorEmail, v.authorWeb};
}

} // namespace

TEST(Settings, WritesFiveQuotedCrLfRecords)
{
    TempDir dir(true);
    fl::WriteSettings(values("/games/q3/baseq3", "/opt/wz", "Vanto", "v@example.org", ""));
    // Every value is wrapped in double quotes and followed by CR LF, and the empty web field is
    // written as "".
    EXPECT_EQ(slurp("vanto.cfg"), "\"/games/q3/baseq3\"\r\n\"/opt/wz\"\r\n\"Vanto\"\r\n\"v@example.org\"\r\n\"\"\r\n");
}

TEST(Settings, ValuesComeBackExactly)
{
    // Empty fields, leading and trailing blanks, commas, embedded quotes and lone quote characters
    // must all survive a write and a read unchanged.
    const std::vector<fl::SettingsValues> cases = {
        values("/q3/baseq3", "/wz", "Name", "a@b.c", "http://x.y/"),
        values("", "", "", "", ""),
        values("  leading", "trailing  ", " both ", "a, b, c", ",,,"),
        values("/path with blanks/baseq3", "C:\\Program Files\\WinZip", "x", "y", "z"),
        values("/q3", "/wz", "\"Quoted\" Nick", "a\"b", "\""),
        values("/q3", "/wz", "\"\"", "quote, then comma\",", "end\""),
    };
    for (const auto& v : cases) {
        // Each case gets a fresh folder, so the file left by the previous case is never read.
        TempDir dir(true);
        fl::WriteSettings(v);
        fl::WizardState state;
        fl::ReadSettings(state);
        EXPECT_EQ(fieldsOf(state), fieldsOf(v));
    }
}

TEST(Settings, MissingEmptyOrCutShortFilesThrow)
{
    TempDir dir(true);
    fl::WizardState state;
    EXPECT_THROW(fl::ReadSettings(state), fl::Error);
    // After the missing file, these also throw: an empty file, a file with only four records, and
    // a file cut off inside the second quoted field.
    for (const char* text : {"", "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n", "\"a\"\r\n\"b"}) {
        dir.write("vanto.cfg", text);
        EXPECT_THROW(fl::ReadSettings(state), fl::Error) << text;
    }
}

TEST(Settings, OnlyTheFirstFiveFieldsAreRead)
{
    TempDir dir(true);
    // A sixth record and a malformed line after the first five are ignored, not rejected.
    dir.write("vanto.cfg", "\"1\"\r\n\"2\"\r\n\"3\"\r\n\"4\"\r\n\"5\"\r\n\"6\"\r\ngarbage \"\r\n");
    fl::WizardState state;
    fl::ReadSettings(state);
    EXPECT_EQ(fieldsOf(state), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST(Settings, FieldRulesForFilesWrittenByHand)
{
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        // Commas separate too; blanks before a field are skipped.
        {"\"a\",  \"b\",c\n d\re", {"a", "b", "c", "d", "e"}},
        // A blank line is one empty field; unquoted fields lose their trailing blanks.
        {"\r\nx  \r\n\r\n\"y\"\r\nz", {"", "x", "", "y", "z"}},
        // Text after a closing quote is dropped up to the separator.
        {"\"a\"junk\n\"b\"\n\"c\"\n\"d\"\n\"e\"", {"a", "b", "c", "d", "e"}},
        // An unclosed quote runs to the end of the text.
        {"1\n2\n3\n4\n\"five\r\nsix", {"1", "2", "3", "4", "five\r\nsix"}},
    };
    for (const auto& c : cases) {
        // The parsed result must be non-empty for each of these hand-written texts before its
        // fields are compared.
        const auto parsed = fl::parseSettings(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(fieldsOf(*parsed), c.fields) << c.text;
    }
}

TEST(Settings, TheTwoPresenceTestsDifferOnLetterCase)
{
    {
        TempDir dir(true);
        // With no file, neither check finds settings.
        EXPECT_FALSE(fl::settingsPresentAtStartUp());
        EXPECT_FALSE(fl::settingsPresentForSetup());
    }
    {
        TempDir dir(true);
        dir.write("vanto.cfg", "");
        // An empty file counts as present for both checks, so only existence is tested, not
        // content.
        EXPECT_TRUE(fl::settingsPresentAtStartUp());
        EXPECT_TRUE(fl::settingsPresentForSetup());
    }
    {
        TempDir dir(true);
        dir.write("Vanto.CFG", "\"/q3\"\r\n\"/wz\"\r\n\"n\"\r\n\"e\"\r\n\"w\"\r\n");
        // A name that differs only in letter case is found by the start-up check but not by the
        // setup check.
        EXPECT_TRUE(fl::settingsPresentAtStartUp());
        EXPECT_FALSE(fl::settingsPresentForSetup());
        // The model selection screen reads it all the same.
        fl::WizardState state;
        fl::ReadSettings(state);
        EXPECT_EQ(state.Baseq3Path, "/q3");
    }
    {
        TempDir dir(true);
        // A folder named vanto.cfg is not taken for the settings file.
        dir.make("vanto.cfg");
        EXPECT_FALSE(fl::settingsPresentAtStartUp());
    }
}
