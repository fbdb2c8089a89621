// How long opening model selection and image selection takes over large game folders, and
// opening model selection on Debian's OpenArena install (every model only in its PK3s).

#include "base/Platform.h"
#include "settings/Settings.h"
#include "ui/Addimage.h"
#include "ui/Screen.h"
#include "ui/Screens.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace fs = std::filesystem;
using namespace fl;

namespace {

// A start directory with a game folder holding `models` model folders (at least one), the first
// of which holds `images` images and has a template; it is the current directory while it lives.
class Game {
public:
    Game(int models, int images)
    {
        std::string pattern = (fs::temp_directory_path() / "fennerlode-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        const fs::path players = root_ / "baseq3" / "models" / "players";
        for (int i = 0; i < models; ++i)
            fs::create_directories(players / ("model" + std::to_string(i)));
        for (int i = 0; i < images; ++i)
            std::ofstream(players / "model0" / ("image" + std::to_string(i) + (i % 2 ? ".tga" : ".JPG")));
        fs::create_directories(root_ / "cfgfiles");
        std::ofstream(root_ / "cfgfiles" / "model0.cfg") << ":hdhead\r\n#h1head\r\n#b1body\r\n\r\nhdh1headmesh,\r\n";
        previous_ = fs::current_path();
        fs::current_path(root_);
        WriteSettings({(root_ / "baseq3").string(), root_.string(), "Ann", "", ""});
    }
    ~Game()
    {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

private:
    fs::path root_;
    fs::path previous_;
};

// A start directory and a fresh home folder whose OpenArena folder was just made, as Setup
// makes it; the start directory is the current directory while it lives.
class OpenArenaHome {
public:
    OpenArenaHome()
    {
        std::string pattern = (fs::temp_directory_path() / "fennerlode-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        const fs::path own = root_ / "home" / ".openarena" / "baseoa";
        fs::create_directories(own);
        previous_ = fs::current_path();
        fs::current_path(root_);
        WriteSettings({own.string(), root_.string(), "Ann", "", ""});
    }
    ~OpenArenaHome()
    {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    Machine machine() const { return {(root_ / "home").string(), "/"}; }

private:
    fs::path root_;
    fs::path previous_;
};

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Times showing the screen; closing it is not counted.
template <typename Show>
void timeOpening(benchmark::State& state, ui::Screens& screens, const char* name, Show show)
{
    for (auto _ : state) {
        show();
        state.PauseTiming();
        const bool opened = screens.screen(name) != nullptr;
        screens.close(name);
        settle();
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("the screen did not open");
            break;
        }
    }
}

void openMainform(benchmark::State& state)
{
    Game game(static_cast<int>(state.range(0)), 5000);
    ui::Screens screens(std::make_unique<ui::RecordedMessages>());
    timeOpening(state, screens, "Mainform", [&] { screens.showMainform(); });
}

void openMainformOnOpenArena(benchmark::State& state)
{
    if (!fs::exists("/usr/share/games/openarena/baseoa/pak0.pk3")) {
        state.SkipWithError("OpenArena's data is not installed");
        return;
    }
    OpenArenaHome home;
    ui::Screens screens(std::make_unique<ui::RecordedMessages>());
    screens.setMachine(home.machine());
    timeOpening(state, screens, "Mainform", [&] { screens.showMainform(); });
}

void openAddimage(benchmark::State& state)
{
    Game game(1000, static_cast<int>(state.range(0)));
    ui::Screens screens(std::make_unique<ui::RecordedMessages>());
    ReadSettings(screens.state());
    screens.state().ModelName = "model0";
    screens.state().SkinName = "red";
    screens.state().ModelCfgPath = joinPath("cfgfiles", "model0.cfg");
    timeOpening(state, screens, "Addimage", [&] { screens.create<ui::Addimage>()->open(); });
}

} // namespace

BENCHMARK(openMainform)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(openMainformOnOpenArena)->Unit(benchmark::kMillisecond);
BENCHMARK(openAddimage)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
