#pragma once

// The model's own textures, which a skin's images replace: where the game keeps them, what they
// are, and copies of them in the model folder to paint over. Also the images a user brings from
// any other folder.

#include "game/GameFileSystem.h"
#include "game/formats/ShaderEffects.h"
#include "wizard/WizardState.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The texture an image entry of the template replaces.
struct OriginalImage {
    std::string texture; // as the model's default skin (or its .md3) names it; empty when unknown
    // When a shader script defines texture (the engine looks for a shader first), that shader;
    // the picture to paint is then the image it draws (see paintedImage()).
    std::optional<ShaderEffects> shader;
    std::string image;            // the picture to paint: texture, or the shader's image
    std::optional<GameFile> file; // where the game finds image, after its change of extension
};

// The original of image entry `image` of the loaded template: the texture that the model's
// <part>_default.skin (else the part's .md3) gives the first surface that wears the image in the
// template's lines, looked up among shaders (when the index is given) as the engine looks it up.
// Read through the game's search path; nothing found gives an empty texture. Unreadable game
// files throw fl::Error.
OriginalImage findOriginal(const WizardState& state, const std::vector<std::string>& templateLines, std::size_t image,
                           const GameFileSystem& game, const ShaderIndex* shaders = nullptr);

// For an original that is a shader: "sleeve: a shader of the model, drawing torso.tga blended and
// two-sided". Empty for a plain image.
std::string shaderExplanation(const OriginalImage& original);

// The last element of a game path.
std::string gameFileName(const std::string& gamePath);

// "512x512 TGA": the picture's size and what its bytes really are. Bytes that are no TGA, JPEG
// or PNG header throw fl::Error naming path.
std::string imageSizeAndType(std::string_view bytes, const std::string& path);

// The name a copy of the game file gamePath gets in the model folder: "<skin>_<file name>".
// The skin's name in front keeps it apart from the names the model's own files use.
std::string originalCopyName(const std::string& skin, const std::string& gamePath);

struct CopiedOriginals {
    std::vector<std::string> written; // names written into the model folder
    std::vector<std::string> kept;    // names left alone: a file of that name is there already
    std::vector<std::string> missing; // textures the game does not have
};

// Copies the original of every image entry in use into modelFolder under originalCopyName(),
// each texture once. A name that the model folder already holds, or that the game already finds
// (a copy would shadow it), is kept as it is: nothing is ever replaced. Throws fl::Error.
// An original that is a shader gives the image the shader draws.
CopiedOriginals copyOriginals(const WizardState& state, const std::vector<std::string>& templateLines,
                              const GameFileSystem& game, const std::string& modelFolder,
                              const ShaderIndex* shaders = nullptr);

// Why the game cannot read name as an image's path in a .skin line, or nothing when it can. The
// line is read as tokens, which blanks, commas and quotes end, and bytes above 127 count as
// blanks; control characters (a line break) would split the line itself.
std::optional<std::string> imageNameRefusal(const std::string& name);

// Copies the file at source into folder under its own name and returns that name. A name the
// game cannot use, or one the folder already holds (in any letter case), is refused with
// fl::Error saying why; nothing is replaced.
std::string importImage(const std::string& source, const std::string& folder);

} // namespace fl
