/*
 * Opens the file system at construction; the shader index is built from it on the first shaders()
 * call.
 */
#include "game/Game.h"

namespace fl {

Game::Game(std::string gameFolder, const Machine& machine, WarningSink warn)
    : folder_(std::move(gameFolder))
    , warn_(std::move(warn))
    , files_(GameFileSystem::open(folder_, machine, warn_))
{
}

const ShaderIndex& Game::shaders() const
{
    // call_once builds the index a single time even when callers race; the others wait for it.
    std::call_once(indexed_, [this] { shaders_ = std::make_unique<ShaderIndex>(readShaderIndex(files_, warn_)); });
    return *shaders_;
}

} // namespace fl
