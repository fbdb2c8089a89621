#pragma once

// Shared by the checker's parts; not for its users.

#include "check/Check.h"
#include "game/EngineRules.h"
#include "game/formats/Image.h"
#include "game/formats/Shader.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fl {

struct Findings {
    std::vector<Finding> list;

    void error(std::string file, std::string rule, std::string fix)
    {
        list.push_back({Severity::Error, std::move(file), std::move(rule), std::move(fix)});
    }
    void warning(std::string file, std::string rule, std::string fix)
    {
        list.push_back({Severity::Warning, std::move(file), std::move(rule), std::move(fix)});
    }
    void add(const std::vector<Finding>& more) { list.insert(list.end(), more.begin(), more.end()); }
};

// Decoding work one check may do on pictures: 256 textures of the largest side, or 25 passes
// over each of ten. A legitimate skin needs a few percent of it.
inline constexpr std::uint64_t kCheckDecodeWork = 256ULL * kMaxTextureSide * kMaxTextureSide;

// A picture's size and the zone memory its loader takes at once.
struct PictureSize {
    int width = 0;
    int height = 0;
    std::uint64_t zoneBytes = 0;
};

// What the image checks of one check share: the decoding work left, and each file's outcome, so
// that a picture named by many .skin lines (and by both team variants) is read and decoded once.
struct ImageChecks {
    struct Outcome {
        std::vector<Finding> findings;
        std::optional<PictureSize> size;
    };
    DecodeBudget budget{kCheckDecodeWork};
    std::map<std::string, Outcome> files; // by the PK3 or loose file and the game path
};

std::vector<Finding> checkImage(const GameFileSystem& game, std::string_view path, ImageChecks& checks);
std::vector<Finding> checkIconFile(const GameFileSystem& game, const std::string& icon, ImageChecks& checks);

// What one run of the checker reads once for all the skins it checks: each model part's surfaces
// (nothing when the part is missing), the default skins' surfaces, the shader index and the
// pictures' outcomes.
struct CheckCache {
    struct Part {
        std::optional<std::set<std::string>> surfaces;
        std::string error; // why the part could not be read; reported with the first skin only
    };
    std::map<std::string, Part> parts;                                        // by game path
    std::map<std::string, std::optional<std::set<std::string>>> defaultSkins; // by game path
    std::unique_ptr<ShaderIndex> shaders;
    ImageChecks images;
};

// checkSkin() with what earlier skins of the same run have read.
std::vector<Finding> checkSkin(const GameFileSystem& game, std::string_view model, std::string_view skin,
                               CheckCache& cache, std::string_view bot = {});

} // namespace fl
