// Making one model's template from the PK3s of Debian's OpenArena install: the model's files
// read and the template made (the game opened once, as model selection holds it), the same with
// the file written, and everything Next does when a template is missing (opening the game too).
#include "game/GameFileSystem.h"
#include "skins/TemplateMaker.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";
// In pak0.pk3, in pak2-players.pk3, and one made from its .md3 files.
const char* const kModels[] = {"sarge", "gargoyle", "sorceress"};

// A home without an own folder: the stock install alone.
fl::Machine stockMachine()
{
    return {(fs::temp_directory_path() / "fennerlode-bench-no-home").string(), "/"};
}

bool skipWithoutData(benchmark::State& state)
{
    if (fs::exists(kOpenArenaData + "/pak0.pk3"))
        return false;
    state.SkipWithError("OpenArena's data is not installed");
    return true;
}

std::string cfgFolder()
{
    const fs::path folder = fs::temp_directory_path() / "fennerlode-bench-cfgfiles";
    fs::create_directories(folder);
    return folder.string();
}

void makeTemplate(benchmark::State& state)
{
    if (skipWithoutData(state))
        return;
    const std::string model = kModels[state.range(0)];
    state.SetLabel(model);
    const auto game = fl::GameFileSystem::open(kOpenArenaData, stockMachine());
    for (auto _ : state) {
        const auto lines = fl::makeTemplateLines(model, fl::readModelParts(game, model));
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(makeTemplate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void makeAndWriteTemplate(benchmark::State& state)
{
    if (skipWithoutData(state))
        return;
    const std::string model = kModels[state.range(0)];
    state.SetLabel(model);
    const auto game = fl::GameFileSystem::open(kOpenArenaData, stockMachine());
    const std::string cfg = cfgFolder();
    for (auto _ : state) {
        const auto result = fl::makeModelTemplate(game, model, cfg, true);
        if (result.outcome != fl::TemplateOutcome::Written && result.outcome != fl::TemplateOutcome::Renewed)
            state.SkipWithError(result.line.c_str());
    }
}
BENCHMARK(makeAndWriteTemplate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void templateAtNext(benchmark::State& state)
{
    if (skipWithoutData(state))
        return;
    const std::string model = kModels[state.range(0)];
    state.SetLabel(model);
    const std::string cfg = cfgFolder();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(fs::path(cfg) / (model + ".cfg"));
        state.ResumeTiming();
        const auto result = fl::templateOnDemand(kOpenArenaData, stockMachine(), model, cfg);
        if (result.outcome != fl::TemplateOutcome::Written)
            state.SkipWithError(result.line.c_str());
    }
}
BENCHMARK(templateAtNext)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
