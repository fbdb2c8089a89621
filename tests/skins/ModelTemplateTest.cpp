/*
 * Tests how template lines fill the WizardState part and image tables. A line starting with ':'
 * adds a part, a two-character code followed by a name. A line starting with '#' adds an image, a
 * code followed by a description. Every other line is skipped. Free part rows read as an empty
 * code and name, and free image rows get the code "##". The helpers flatten each table into
 * "code|name" strings and pad the expected list to fl::kTableSize.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "skins/ModelTemplate.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using fl::test::TempDir;

namespace {

std::vector<std::string> parts(const fl::WizardState& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fl::kTableSize; ++i)
        out.push_back(s.PartCode[i] + "|" + s.PartName[i]);
    return out;
}

std::vector<std::string> images(const fl::WizardState& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fl::kTableSize; ++i)
        out.push_back(s.ImageCode[i] + "|" + s.ImageDesc[i]);
    return out;
}

// Pads the expected rows with the free-row text up to kTableSize; for example, three parts are
// followed by kTableSize minus three copies of "|".
std::vector<std::string> table(std::vector<std::string> used, const std::string& free)
{
    used.resize(fl::kTableSize, free);
    return used;
}

void load(fl::WizardState& state, const std::vector<std::string>& lines)
{
    // The path passed here is the one that error messages quote, as the overflow test checks.
    fl::loadModelTemplateLines(state, lines, "cfgfiles/test.cfg");
}

} // namespace

TEST(ModelTemplate, TheShippedWalkerTemplateFillsBothTables)
{
    TempDir dir(true);
    // Copies the shipped template to the same relative path that ModelCfgPath names, so
    // LoadModelTemplate reads it from the temp folder.
    dir.write("cfgfiles/walker.cfg", fl::readBytes(FL_SOURCE_DIR "/data/cfgfiles/walker.cfg"));
    fl::WizardState state;
    state.ModelCfgPath = fl::joinPath("cfgfiles", "walker.cfg");
    fl::LoadModelTemplate(state);
    EXPECT_EQ(parts(state), table({"hd|head", "up|upper", "lo|lower"}, "|"));
    EXPECT_EQ(images(state), table({"h1|head", "b1|body and legs"}, "##|"));
}

TEST(ModelTemplate, FieldsAreCutAtTheEndOfShortLines)
{
    fl::WizardState state;
    // Short lines are cut rather than rejected, and ":" alone still takes a row. The code is the
    // two characters after the marker, blanks included, so ": name " gives code " n" and name "ame
    // ".
    load(state, {":hd", "#h1", ":", "#", ":x", "#y", ": name ", "#H1 desc "});
    EXPECT_EQ(parts(state), table({"hd|", "|", "x|", " n|ame "}, "|"));
    EXPECT_EQ(images(state), table({"h1|", "|", "y|", "H1| desc "}, "##|"));
}

TEST(ModelTemplate, OnlyTheFirstCharacterDecidesAndOrderAmongKindsCounts)
{
    fl::WizardState state;
    // Lines with a leading blank or tab, empty lines, content lines and comments are skipped.
    // "##1same" is an image with code "#1". A repeated code such as b1 takes a second row, and
    // rows keep file order within each kind.
    load(state, {"hdh1mesh,x/", " :nopart", "\t#noimage", "", "#b1body", "lob1legs,", ":lolower", "##1same", "#b1again",
                 "// comment", ":hdhead"});
    EXPECT_EQ(parts(state), table({"lo|lower", "hd|head"}, "|"));
    EXPECT_EQ(images(state), table({"b1|body", "#1|same", "b1|again"}, "##|"));
}

TEST(ModelTemplate, SixteenOfAKindFitMoreAreRefusedBeforeTheTablesChange)
{
    std::vector<std::string> lines;
    // Codes repeat every ten, p0..p9 then p0..p5, so row 15 holds p5 and i5.
    for (int i = 0; i < 16; ++i) {
        lines.push_back(":p" + std::to_string(i % 10) + "part");
        lines.push_back("#i" + std::to_string(i % 10) + "image");
    }
    fl::WizardState state;
    load(state, lines);
    EXPECT_EQ(state.PartCode[15], "p5");
    EXPECT_EQ(state.ImageCode[15], "i5");

    // A seventeenth line of either kind throws with a message naming the kind and the template,
    // and the part table keeps the rows of the earlier load.
    for (const char* extra : {":zzmore", "#zzmore"}) {
        auto tooMany = lines;
        tooMany.push_back(extra);
        const auto before = parts(state);
        try {
            load(state, tooMany);
            FAIL() << extra;
        } catch (const fl::Error& error) {
            const std::string kind = extra[0] == ':' ? "part" : "image";
            EXPECT_STREQ(error.what(),
                         ("The model template cfgfiles/test.cfg has more than 16 " + kind + " lines.").c_str());
        }
        EXPECT_EQ(parts(state), before);
    }
}

TEST(ModelTemplate, ASecondTemplateLeavesNothingOfTheFirst)
{
    fl::WizardState state;
    load(state, {":hdhead", ":upupper", ":lolower", "#h1head", "#b1body"});
    // A new load clears both tables first, so a template without image lines leaves every image
    // row free.
    load(state, {":mdmodel", "#skskin"});
    EXPECT_EQ(parts(state), table({"md|model"}, "|"));
    EXPECT_EQ(images(state), table({"sk|skin"}, "##|"));
    load(state, {":onone"});
    EXPECT_EQ(images(state), table({}, "##|"));
}

TEST(ModelTemplate, AMissingTemplateThrows)
{
    TempDir dir(true);
    fl::WizardState state;
    // The fresh folder holds no such file, so loading throws.
    state.ModelCfgPath = fl::joinPath("cfgfiles", "nothing.cfg");
    EXPECT_THROW(fl::LoadModelTemplate(state), fl::Error);
}
