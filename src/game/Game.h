#pragma once

// The game as the wizard opens it once for a run: its file system (the search path) and the
// index of its shader scripts, built on first use from the same file system. Whoever opens it
// owns it and hands it to what reads the game.

#include "game/GameFileSystem.h"
#include "game/formats/Shader.h"

#include <memory>
#include <mutex>
#include <string>

namespace fl {

class Game {
public:
    // Opens gameFolder as GameFileSystem::open() does. Throws fl::Error.
    Game(std::string gameFolder, const Machine& machine, WarningSink warn = {});

    // The game folder it was opened for.
    const std::string& folder() const { return folder_; }
    const GameFileSystem& files() const { return files_; }
    // Every shader script of the game, indexed the first time it is asked for (see
    // readShaderIndex()); scripts left out are said once, through the warning sink.
    const ShaderIndex& shaders() const;

private:
    std::string folder_;
    WarningSink warn_;
    GameFileSystem files_;
    mutable std::once_flag indexed_;
    mutable std::unique_ptr<ShaderIndex> shaders_;
};

} // namespace fl
