// Which existing templates the template maker replaces: only its own, unchanged, and only when
// the model's files give another template; a person's template only with force.
#include "skins/TemplateMaker.h"

#include "base/Platform.h"
#include "game/Zips.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using fl::test::TempDir;

namespace {

// Ends every line with CR LF, an empty vector giving an empty string; the expected template texts
// below are built this way and compared with the file byte for byte.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// Two games with the model "m" from other files (loose in one, in a PK3 in the other), and games
// in which it is no model or a broken one.
struct Games {
    // The temporary tree must stay the first field: the fields after it are initialised in
    // declaration order and use it to make their folders.
    TempDir dir;
    std::string a = dir.make("a/baseq3");
    std::string b = dir.make("b/baseoa");
    // make creates none/baseq3/models/players/m and returns that path; three parentFolder steps go
    // back through players and models to none/baseq3, so this game has an empty folder for m and
    // no files of it.
    std::string none = fl::parentFolder(fl::parentFolder(fl::parentFolder(dir.make("none/baseq3/models/players/m"))));
    std::string broken = dir.make("broken/baseq3");
    // Only a path: the folder is not created here, so a case without an existing template leaves
    // its creation to the maker.
    std::string cfg = fl::joinPath(dir.path(), "cfgfiles");

    Games()
    {
        // Game a has only a head skin, loose; game b below has head and upper skins inside
        // pak0.pk3. Their templates therefore differ in their parts and in where the mark says the
        // files were found, which is what gives the Renewed cases.
        dir.write("a/baseq3/models/players/m/head_default.skin", "h_head,models/players/m/face.tga\r\n");
        fl::test::writeZip(fl::joinPath(b, "pak0.pk3"),
                           {{"models/players/m/head_default.skin", "h_head,models/players/m/face.tga\r\n"},
                            {"models/players/m/upper_default.skin", "u_torso,models/players/m/body.tga\r\n"}});
        // Four bytes only, so the model is there but its head.md3 cannot be read, which gives the
        // Failed outcome rather than NotAModel.
        dir.write("broken/baseq3/models/players/m/head.md3", "IDP3");
    }
    // The lines the maker would write for m from the given game's files alone, without touching
    // cfg; the cases build their expected texts from it.
    std::vector<std::string> made(const std::string& game) const
    {
        return fl::makeTemplateLines("m", fl::readModelParts(fl::GameFileSystem({game}), "m"));
    }
};

} // namespace

TEST(TemplateRenewal, OnlyTheProgramsOwnUnchangedTemplateIsMadeAnew)
{
    using Outcome = fl::TemplateOutcome;
    // One row: the existing file's text and name, the game to read from, whether to force, and the
    // outcome and text expected afterwards.
    struct Case {
        const char* name;
        std::function<std::string(const Games&)> existing; // the template's text; empty for none
        std::string file;                                  // its name in cfgfiles
        std::string game;                                  // a, b, none or broken
        bool force;
        Outcome outcome;
        std::function<std::string(const Games&)> after; // the template's text afterwards
    };
    // Returns a text maker rather than a text, since the paths exist only once each case builds
    // its Games. A name starting with 'a' picks g.a; any other name picks g.b.
    const auto madeFrom = [](const char* game) {
        return [game](const Games& g) { return crlf(g.made(game[0] == 'a' ? g.a : g.b)); };
    };
    // Reads m's parts from game a but makes the template for another model name, so the lines come
    // from the same files while the mark names that other model.
    const auto madeFor = [](const char* model) {
        return [model](const Games& g) {
            return crlf(fl::makeTemplateLines(model, fl::readModelParts(fl::GameFileSystem({g.a}), "m")));
        };
    };
    // Game a's template with one edit applied, standing for a program-made file that a person has
    // touched since.
    const auto edited = [](std::function<void(std::vector<std::string>&)> edit) {
        return [edit](const Games& g) {
            auto lines = g.made(g.a);
            edit(lines);
            return crlf(lines);
        };
    };
    // A template with no program mark in its first line, as a person writes it.
    const auto person = [](const Games&) {
        return std::string(":hehead\r\n#01mine\r\nhe01h_head,models/players/m/\r\n");
    };
    // Game a's template with LF instead of CR LF line ends; renewing it from b shows that line
    // ends alone do not make the file count as edited.
    const auto lf = [](const Games& g) {
        std::string text;
        for (const auto& line : g.made(g.a))
            text += line + "\n";
        return text;
    };
    // Example: "the comment changed" turns the first line's "// m:" into "// M:" at index 3, a
    // changed comment that is kept, while the "M.cfg" case renews a file named in another letter
    // case and leaves it under its own name.
    const Case cases[] = {
        {"none there", nullptr, "m.cfg", "a", false, Outcome::Written, madeFrom("a")},
        {"made from the same files", madeFrom("a"), "m.cfg", "a", false, Outcome::Kept, madeFrom("a")},
        {"made from another game's files", madeFrom("a"), "m.cfg", "b", false, Outcome::Renewed, madeFrom("b")},
        {"made by the program in another letter case", madeFrom("a"), "M.cfg", "b", false, Outcome::Renewed,
         madeFrom("b")},
        {"other line ends are no change", lf, "m.cfg", "b", false, Outcome::Renewed, madeFrom("b")},
        {"a line changed", edited([](auto& l) { l.back() += "x"; }), "m.cfg", "b", false, Outcome::Kept,
         edited([](auto& l) { l.back() += "x"; })},
        {"a line added", edited([](auto& l) { l.push_back("// mine"); }), "m.cfg", "b", false, Outcome::Kept,
         edited([](auto& l) { l.push_back("// mine"); })},
        {"the comment changed", edited([](auto& l) { l[0].replace(3, 1, "M"); }), "m.cfg", "b", false, Outcome::Kept,
         edited([](auto& l) { l[0].replace(3, 1, "M"); })},
        {"the mark cut off", edited([](auto& l) { l[0].resize(l[0].rfind(" [fl:")); }), "m.cfg", "b", false,
         Outcome::Kept, edited([](auto& l) { l[0].resize(l[0].rfind(" [fl:")); })},
        {"a person's template", person, "m.cfg", "b", false, Outcome::Kept, person},
        // n's template copied to m.cfg, its mark intact: a person put it there for m.
        {"another model's template", madeFor("n"), "m.cfg", "b", false, Outcome::Kept, madeFor("n")},
        {"another model's template with force", madeFor("n"), "m.cfg", "b", true, Outcome::Renewed, madeFrom("b")},
        {"a person's template with force", person, "m.cfg", "b", true, Outcome::Renewed, madeFrom("b")},
        {"the program's, the model gone", madeFrom("a"), "m.cfg", "none", false, Outcome::NotAModel, madeFrom("a")},
        {"the program's, the model broken", madeFrom("a"), "m.cfg", "broken", false, Outcome::Failed, madeFrom("a")},
    };
    // A fresh Games per case, so no file from one case reaches the next.
    for (const Case& c : cases) {
        Games g;
        const std::string path = fl::joinPath(g.cfg, c.file);
        if (c.existing) {
            // The cfg folder exists only when a template is put there first; the "none there" case
            // leaves the maker to create it.
            fl::createFolder(g.cfg);
            fl::writeBytes(path, c.existing(g));
        }
        // Any game name other than a, b and none falls to the broken game.
        const std::string game = c.game == "a" ? g.a : c.game == "b" ? g.b : c.game == "none" ? g.none : g.broken;
        const fl::TemplateResult result = fl::makeModelTemplate(fl::GameFileSystem({game}), "m", g.cfg, c.force);
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.line;
        EXPECT_EQ(fl::readBytes(path), c.after(g)) << c.name;
        // The folder must hold the one file only: nothing kept beside it, and the template named
        // "M.cfg" renewed in place rather than a second m.cfg written next to it.
        EXPECT_EQ(fl::listFolder(g.cfg, false), std::vector<std::string>{c.file}) << c.name;
    }
}

TEST(TemplateRenewal, TheMarkNamesTheFilesAndWhereTheGameFoundThem)
{
    Games g;
    // head from the loose folder, which wins over the PK3; upper only in the PK3.
    g.dir.write("b/baseoa/models/players/m/head_default.skin", "h_head,models/players/m/face.tga\r\n");
    // The loose head skin in b takes the place of the one in pak0.pk3, while upper still comes
    // from the archive, so the mark names two places.
    const auto lines = g.made(g.b);
    ASSERT_FALSE(lines.empty());
    // Compares the first line only up to its last " [fl:", where the mark begins.
    EXPECT_EQ(lines[0].substr(0, lines[0].rfind(" [fl:")),
              "// m: made by fennerlode-templates from head_default.skin in "
                  + fl::joinPath(g.b, "models", "players", "m") + "; upper_default.skin in "
                  + fl::joinPath(g.b, "pak0.pk3"));
    EXPECT_TRUE(fl::isProgramMade(lines, "m"));
    EXPECT_TRUE(fl::isProgramMade(lines, "M")) << "the template of m whatever the letter case";
    EXPECT_FALSE(fl::isProgramMade(lines, "n")) << "the template of another model";
    EXPECT_FALSE(fl::isProgramMade(lines, "")) << "the template of another model";
    // An empty template, an empty first line and a line with a mark but not the program's wording
    // are all not the program's.
    for (const auto& bad : std::vector<std::vector<std::string>>{{}, {""}, {"// m [fl:0123456789abcdef]"}})
        EXPECT_FALSE(fl::isProgramMade(bad, "m"));
}

TEST(TemplateRenewal, OnDemandReportsWhyNoTemplateCanBeMade)
{
    Games g;
    const fl::Machine machine{g.dir.path(), g.dir.path()};
    const struct {
        std::string game;
        std::string model;
        fl::TemplateOutcome outcome;
        std::string reason;
    } cases[] = {
        {g.a, "m", fl::TemplateOutcome::Written, ""},
        {g.none, "m", fl::TemplateOutcome::NotAModel,
         "no default skins and no head.md3, upper.md3, lower.md3 (not a player model)"},
        {g.broken, "m", fl::TemplateOutcome::Failed,
         "the file is cut short or its offsets point outside it (" + fl::joinPath(g.broken, "models/players/m/head.md3")
             + ")"},
        {fl::joinPath(g.dir.path(), "gone"), "m", fl::TemplateOutcome::Failed,
         "No such file or directory (" + fl::joinPath(g.dir.path(), "gone") + ")"},
        {g.a, "m/sub", fl::TemplateOutcome::Failed, "it is a folder inside a model, not a model (m/sub)"},
    };
    for (const auto& c : cases) {
        // A fresh cfg per case, so the Written case leaves no template behind for the later cases.
        TempDir cfg;
        const auto result = fl::templateOnDemand(c.game, machine, c.model, fl::joinPath(cfg.path(), "cfgfiles"));
        EXPECT_EQ(result.outcome, c.outcome) << c.game;
        EXPECT_EQ(result.reason, c.reason) << c.game;
    }
}

TEST(TemplateRenewal, AModelFolderThatCannotBeReadIsSaidToBeSoNotToBeNoModel)
{
    TempDir dir;
    const std::string game = dir.make("game/baseq3");
    dir.write("game/baseq3/models/players/m/head_default.skin", "h_head,models/players/m/face.tga\r\n");
    const std::string cfg = fl::joinPath(dir.path(), "cfgfiles");
    fl::test::reachableForAll(dir.path());
    const std::string folder = fl::joinPath(game, "models/players/m");
    // No permissions at all on the model folder; the read runs unprivileged, since a privileged
    // process could still list it.
    std::filesystem::permissions(folder, std::filesystem::perms::none);
    const std::string line = fl::test::runUnprivileged([&] {
        const auto result = fl::templateOnDemand(game, {dir.path(), dir.path()}, "m", cfg);
        return std::string(result.outcome == fl::TemplateOutcome::Failed ? "failed: " : "other: ") + result.reason;
    });
    // The reason names the permission error and the folder, instead of falling back to "not a
    // player model".
    EXPECT_EQ(line, "failed: the model's folder cannot be read: Permission denied (" + folder + ")");
    // A failure creates no cfgfiles folder.
    EXPECT_FALSE(fl::folderExists(cfg));
}
