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
    std::string map;        // the image path of its first stage with one
};

// The shaders that a game's scripts define, found as the game finds them: a script whose braces do
// not match is ignored whole, and of two shaders with the same name the one in the script listed
// last wins (the game joins the scripts last first and takes the first definition). Only each
// shader's name and first image are kept, not the scripts' text, and the index holds at most
// kMaxShaderIndexBytes: the shaders of scripts past that are left out.
class ShaderIndex {
public:
    ShaderIndex() = default;
    // scripts in the order the game lists them.
    explicit ShaderIndex(const std::vector<ShaderScript>& scripts);

    // A script's shaders as add() takes them, worked out apart from the index, so that several
    // scripts can be read at once and then added in the game's order.
    struct ParsedScript {
        struct Shader {
            std::string key; // the lower-cased name
            std::optional<std::string> image;
            std::size_t offset = 0;
        };
        bool wellFormed = false;
        std::vector<Shader> shaders; // the first definition of each name in the script
    };
    static ParsedScript parse(std::string_view text);

    // Indexes the script the game lists after those added so far.
    void add(const std::string& path, std::string_view text) { add(path, parse(text)); }
    void add(const std::string& path, ParsedScript parsed);
    // Notes a script that was not read (see skippedScripts()).
    void skip(const std::string& path, const std::string& reason);

    // Whether a script defines the shader for name (a .skin value or an md3's shader name; its
    // extension is cut as the game cuts it). Without one, the game takes name as an image path.
    bool defines(std::string_view name) const;

    // The image of the shader's first stage that has one (map, clampMap or animMap's first),
    // skipping $lightmap and $whiteimage; nothing when no script defines the shader or it has no
    // such stage.
    std::optional<ShaderImage> findImage(std::string_view name) const;

    // Where the winning definition of the shader is: its script and the offset of its body (its
    // opening brace) in the script's text, for parseShaderDefinition. Nothing when no script
    // defines it.
    struct Source {
        std::string scriptPath;
        std::size_t offset = 0;
    };
    std::optional<Source> findSource(std::string_view name) const;

    // The script that defines the shader for name, or nothing.
    std::optional<std::string> scriptOf(std::string_view name) const;

    // The scripts the game ignores, their braces not matching.
    const std::vector<std::string>& ignoredScripts() const { return ignored_; }
    // The scripts left out, each as "PATH: reason".
    const std::vector<std::string>& skippedScripts() const { return skipped_; }

    // Bytes of memory the index holds.
    std::size_t bytesHeld() const { return bytesHeld_; }

private:
    struct Definition {
        std::size_t script;
        std::optional<std::string> image;
        std::size_t offset = 0;
    };
    const Definition* find(std::string_view name) const;

    std::vector<std::string> scriptPaths_;
    std::unordered_map<std::string, Definition> definitions_; // by lower-cased name
    std::vector<std::string> ignored_;
    std::vector<std::string> skipped_;
    std::size_t bytesHeld_ = 0;
};

// Most memory the shader index holds: some 200,000 shaders, far more than any game has.
inline constexpr std::size_t kMaxShaderIndexBytes = 32u << 20;

// name as the game looks it up among shaders: its extension cut, at most 63 characters.
std::string shaderLookupName(std::string_view name);

} // namespace fl
