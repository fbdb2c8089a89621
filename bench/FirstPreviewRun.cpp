// The first preview on a game folder, as one measured run: the game opened, its shader scripts
// indexed and a player model put together from its files (what the image screen does before it
// draws). bench/big_install.sh runs it under /usr/bin/time -v beside the engine's own start-up.
//   first_preview_run GAME_FOLDER [MODEL]
#include "game/GameFileSystem.h"
#include "player/PlayerAssembly.h"

#include <chrono>
#include <ctime>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: first_preview_run GAME_FOLDER [MODEL]\n";
        return 2;
    }
    const std::string model = argc > 2 ? argv[2] : "sarge";
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Processor time beside the wall time: on a busy machine the wall time says little.
    const auto cpu = [](std::clock_t a, std::clock_t b) {
        return 1000.0 * static_cast<double>(b - a) / CLOCKS_PER_SEC;
    };
    try {
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        const auto game = fl::GameFileSystem::open(argv[1], fl::thisMachine(), [](const std::string&) {});
        const auto opened = Clock::now();
        const std::clock_t cpuOpened = std::clock();
        const fl::ShaderIndex shaders = fl::readShaderIndex(game, [](const std::string&) {});
        const auto indexed = Clock::now();
        const std::clock_t cpuIndexed = std::clock();
        const auto assembly = fl::PlayerAssembly::load(game, shaders, model);
        const auto loaded = Clock::now();
        const std::clock_t cpuLoaded = std::clock();
        std::cout << "places " << game.searchPath().size() << ", model bytes " << assembly.bytesHeld() << '\n'
                  << "wall: open " << ms(opened - start) << " ms, shader index " << ms(indexed - opened)
                  << " ms, model " << ms(loaded - indexed) << " ms\n"
                  << "processor: open " << cpu(cpuStart, cpuOpened) << " ms, shader index "
                  << cpu(cpuOpened, cpuIndexed) << " ms, model " << cpu(cpuIndexed, cpuLoaded) << " ms\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
