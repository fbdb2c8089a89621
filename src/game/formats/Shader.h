#pragma once

#include <optional>
#include <string>
#include <string_view>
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
    std::string map;        // the image path of its first stage with one
};

// Finds the shader the game would use for name (a .skin value or an md3's shader name; its
// extension is cut as the game cuts it) among scripts, given in the order the game lists them, and
// gives the image of its first stage that has one (map, clampMap or animMap's first), skipping
// $lightmap and $whiteimage. As in the game, a script whose braces do not match is ignored whole,
// and of two shaders with the same name the one in the script listed last wins. Nothing when no
// script defines the shader (the game then takes name as an image path) or it has no such stage.
std::optional<ShaderImage> findShaderImage(const std::vector<ShaderScript>& scripts, std::string_view name);

// name as the game looks it up among shaders: its extension cut, at most 63 characters.
std::string shaderLookupName(std::string_view name);

} // namespace fl
