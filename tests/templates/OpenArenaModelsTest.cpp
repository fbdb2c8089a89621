// The real-model check: every player model of Debian's OpenArena packages gets a template, and the
// wizard turns each template into .skin files that name exactly the surfaces of the model's
// default skins.
#include "base/Platform.h"
#include "skins/TemplateMaker.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "templates/TemplateCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using fl::test::TempDir;

namespace {

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

// The ending is compared without regard to letter case, so "PAK0.PK3" counts as a .pk3; a text
// shorter than the ending never matches.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && fl::equalsIgnoringCase(text.substr(text.size() - end.size()), end);
}

} // namespace

TEST(OpenArenaModels, EveryModelGetsATemplateTheWizardCanUse)
{
    std::vector<std::string> archives;
    if (fl::folderExists(kOpenArenaData)) {
        for (const auto& file : fl::listFolder(kOpenArenaData, false)) {
            if (endsWith(file, ".pk3"))
                archives.push_back(file);
        }
    }
    // A missing data folder leaves the list empty, which skips the test instead of failing it.
    if (archives.empty())
        GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data openarena-081-players "
                        "openarena-081-players-mature): the real-model check is skipped";
    // command -v gives a nonzero status when unzip cannot be found.
    if (fl::test::runProgram({"sh", "-c", "command -v unzip"}).status != 0)
        GTEST_SKIP() << "unzip is not installed: the real-model check is skipped";

    // The game reads its archives in name order, later ones winning; the models need only
    // their .skin and .md3 files.
    TempDir dir;
    const std::string game = dir.make("baseoa");
    // With -o, each later archive overwrites what earlier ones unpacked, so the sorted order
    // decides which copy of a file stays.
    std::sort(archives.begin(), archives.end());
    for (const auto& archive : archives) {
        const auto unzip = fl::test::runProgram({"unzip", "-qqo", fl::joinPath(kOpenArenaData, archive),
                                                 "models/players/*.skin", "models/players/*.md3", "-d", game});
        const int status = unzip.status;
        const std::string& out = unzip.output;
        // 11: the archive holds no player model.
        ASSERT_TRUE(status == 0 || status == 11) << archive << ": " << out;
    }

    const std::string players = fl::joinPath(game, "models", "players");
    std::vector<std::string> models;
    // Only folders holding a .skin or .md3 file count as models, and the program must report on
    // each of them.
    for (const auto& folder : fl::listFolder(players, true)) {
        const auto files = fl::listFolder(fl::joinPath(players, folder), false);
        if (std::any_of(files.begin(), files.end(),
                        [](const std::string& f) { return endsWith(f, ".skin") || endsWith(f, ".md3"); }))
            models.push_back(folder);
    }
    ASSERT_FALSE(models.empty()) << "no player model in " << kOpenArenaData;

    const std::string cfg = fl::joinPath(dir.path(), "cfgfiles");
    // The program runs on the unpacked tree and writes its templates into cfgfiles beside it; its
    // output is printed so a run shows the report.
    const auto made = fl::test::runProgram({FL_TEMPLATES_PROGRAM, game, cfg});
    const std::string& out = made.output;
    EXPECT_EQ(made.status, 0) << out;
    std::cout << out;

    int checked = 0;
    for (const auto& model : models) {
        // A model missing from the report fails the test, but the loop still moves on to the next
        // model when no .cfg was written.
        EXPECT_NE(out.find(model + ": written "), std::string::npos) << model << " got no template:\n" << out;
        const std::string path = fl::joinPath(cfg, model + ".cfg");
        if (fl::findFile(path).empty())
            continue;
        const auto problems = fl::test::checkTemplate(fl::joinPath(players, model), model, path);
        for (const auto& problem : problems)
            ADD_FAILURE() << problem;
        // The bool adds one only when checkTemplate found nothing wrong.
        checked += problems.empty();
    }
    std::cout << checked << " of " << models.size() << " OpenArena player models got a template the wizard can use\n";
    // The model count also goes into the test's recorded properties.
    RecordProperty("models", static_cast<int>(models.size()));
}

TEST(OpenArenaModels, TemplatesMadeOnDemandFromThePk3sEqualTheProgramsForEveryStockModel)
{
    if (!fl::folderExists(kOpenArenaData))
        GTEST_SKIP() << "OpenArena's data is not installed: the PK3 check is skipped";
    // A fresh home: the game as installed, nothing of the user's own, nothing unpacked.
    TempDir dir;
    // Both the program, through HOME, and the wizard's machine are given the empty home folder, so
    // neither sees a user's own files.
    const std::string home = dir.make("home");
    const fl::Machine machine{home, "/"};
    const std::string programCfg = fl::joinPath(dir.path(), "program");
    const std::string wizardCfg = fl::joinPath(dir.path(), "wizard");

    // Here the program reads the installed folder directly, not an unpacked copy.
    const auto program =
        fl::test::runProgram({FL_TEMPLATES_PROGRAM, kOpenArenaData, programCfg}, {"", {"HOME=" + home}});
    const std::string& out = program.output;
    EXPECT_EQ(program.status, 0) << out;

    const auto models = fl::GameFileSystem::open(kOpenArenaData, machine).playerModels();
    ASSERT_FALSE(models.empty());
    int made = 0;
    for (const auto& model : models) {
        // Nothing was unpacked, so every stock model must exist only inside the archives.
        ASSERT_TRUE(model.onlyInPk3()) << model.name;
        const fl::TemplateResult result = fl::templateOnDemand(kOpenArenaData, machine, model.name, wizardCfg);
        const std::string programs = fl::findFile(fl::joinPath(programCfg, model.name + ".cfg"));
        // Where the wizard finds no model, the program must not have written a template either.
        if (result.outcome == fl::TemplateOutcome::NotAModel) {
            EXPECT_EQ(programs, "") << model.name;
            continue;
        }
        ASSERT_EQ(result.outcome, fl::TemplateOutcome::Written) << result.line;
        ASSERT_NE(programs, "") << model.name << " got no template from the program:\n" << out;
        const std::string text = fl::readBytes(result.path);
        // The on-demand template must match the program's byte for byte, carry the program's mark,
        // and name an archive in its first line.
        EXPECT_EQ(text, fl::readBytes(fl::joinPath(programCfg, programs))) << model.name;
        const auto lines = fl::splitLines(text);
        EXPECT_TRUE(fl::isProgramMade(lines, model.name)) << model.name;
        EXPECT_NE(lines[0].find(".pk3"), std::string::npos) << lines[0];
        ++made;
    }
    // Asked again, the wizard keeps what it made.
    EXPECT_EQ(fl::templateOnDemand(kOpenArenaData, machine, "sarge", wizardCfg).outcome, fl::TemplateOutcome::Kept);
    std::cout << made << " of " << models.size() << " OpenArena models got the same template on demand from the PK3s\n";
    EXPECT_GE(made, 18);
}
