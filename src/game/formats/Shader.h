#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fl {

// One scripts/*.shader file.
struct ShaderScript {
    std::string path;
    std::string text;
};

// The picture a shader draws first.
struct ShaderImage {
    std::string scriptPath; // the script that defines the shader
    std::string map; // the image path of its first stage with one
};

// The shaders that a game's scripts define, found as the game finds them: a script whose braces do
// not match is ignored whole, and of two shaders with the same name the one in the script listed
// last wins (the game joins the scripts last first and takes the first definition).
class ShaderIndex {
public:
    // scripts in the order the game lists them.
    explicit ShaderIndex(std::vector<ShaderScript> scripts);

    // Whether a script defines the shader for name (a .skin value or an md3's shader name; its
    // extension is cut as the game cuts it). Without one, the game takes name as an image path.
    bool defines(std::string_view name) const;

    // The image of the shader's first stage that has one (map, clampMap or animMap's first),
    // skipping $lightmap and $whiteimage; nothing when no script defines the shader or it has no
    // such stage.
    std::optional<ShaderImage> findImage(std::string_view name) const;

    // The scripts the game ignores, their braces not matching.
    const std::vector<std::string>& ignoredScripts() const { return ignored_; }

private:
    struct Definition {
        std::size_t script;
        std::size_t body; // offset just after the shader's name
    };
    const Definition* find(std::string_view name) const;

    std::vector<ShaderScript> scripts_;
    std::unordered_map<std::string, Definition> definitions_; // by lower-cased name
    std::vector<std::string> ignored_;
};

// name as the game looks it up among shaders: its extension cut, at most 63 characters.
std::string shaderLookupName(std::string_view name);

} // namespace fl
