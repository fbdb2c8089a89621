#pragma once

// The model's effects carried over to the skin. A .skin line that names the author's image finds
// no shader of that name, so the engine draws the image opaque, one-sided and lit plainly: the
// transparency, two-sidedness and shine of the model's shader that it replaces are lost. The
// skin's own shader script, scripts/<skin>.shader, gives each such image the original's stages
// with the original's image replaced by the author's, under the name the .skin line makes the
// engine look up (the image path without its extension).

#include "game/GameFileSystem.h"
#include "wizard/WizardState.h"

#include <string>
#include <vector>

namespace fl {

struct SkinShaders {
    std::vector<std::string> lines;  // the script; empty when no image needs a shader
    std::vector<std::string> images; // "fx_sleeve.tga (as sleeve: blended and two-sided)", one per shader
    std::vector<std::string> notes;  // images that cannot keep the effects of their original, and why
};

// The script for the images chosen so far (ImageFile), against the model's shaders in shaders;
// withTeams gives the red and blue versions of the images (teamImageFileName()) the same shaders.
// A shader of the skin's own script in the index (from an earlier run) is not the model's.
// Unreadable game files throw fl::Error.
SkinShaders skinShaders(const WizardState& state, const std::vector<std::string>& templateLines,
                        const GameFileSystem& game, const ShaderIndex& shaders, bool withTeams = false);

// Baseq3Path/scripts/<skin>.shader.
std::string skinShaderPath(const WizardState& state);

enum class ShaderScriptOutcome {
    None,    // no image needs a shader: nothing written
    Written, // written now, or there already with the same text
    Kept,    // a different file of that name is there: left as it is
};

// Writes the script unless a file of its name is there already: an existing file is never
// replaced. Throws fl::Error.
ShaderScriptOutcome WriteSkinShaders(const WizardState& state, const SkinShaders& shaders);

} // namespace fl
