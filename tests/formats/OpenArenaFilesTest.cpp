// The readers on the real thing: every player model, skin image, animation file and shader script
// of Debian's OpenArena packages reads without error, and the parts fit together as the game
// assembles them.
#include "base/Error.h"
#include "game/formats/AnimationConfig.h"
#include "game/formats/Image.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Md3.h"
#include "game/formats/Png.h"
#include "game/formats/Shader.h"
#include "game/formats/Tga.h"
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fl::test::TempDir;

namespace {

// Where the game data is installed; if this folder is absent, the whole suite is skipped.
const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

std::string lower(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Unpacks the player models and shader scripts of every PK3, in name order, later ones over
// earlier ones as in the game.
class OpenArenaFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Returning here leaves folder_ null, which SetUp turns into a skip for every test.
        if (!fs::is_directory(kOpenArenaData))
            return;
        std::vector<std::string> archives;
        for (const auto& entry : fs::directory_iterator(kOpenArenaData)) {
            // Extensions are compared lowercased, so ".PK3" archives count too.
            if (lower(entry.path().extension().string()) == ".pk3")
                archives.push_back(entry.path().string());
        }
        // Sorted so that, unpacked in order with overwriting, later archives replace earlier files
        // as the game's own search order does.
        std::sort(archives.begin(), archives.end());
        folder_ = new TempDir;
        for (const auto& archive : archives) {
            // -qq silences output, -o overwrites without asking, -C matches the patterns without
            // regard to case, and -d names the destination; only player models and shader scripts
            // are extracted.
            fl::test::runProgram(
                {"unzip", "-qq", "-o", "-C", archive, "models/players/*", "scripts/*.shader", "-d", folder_->path()});
        }
    }

    // Frees the folder made once for the whole suite; folder_ is reset so a later SetUp skips
    // instead of using a freed pointer.
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        // Also skips when the archives held no player models at all.
        if (!folder_ || !fs::is_directory(folder_->path() + "/models/players"))
            GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data "
                            "openarena-081-players): the real-file check is skipped";
    }

    // Searches only under models/players, comparing lowercased extensions, so callers pass the
    // extension in lower case; sorting gives the same order on every run.
    static std::vector<fs::path> files(const std::string& extension)
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_->path() + "/models/players")) {
            if (entry.is_regular_file() && lower(entry.path().extension().string()) == extension)
                found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // What the tests need of each model, read once (reading every model takes seconds in the
    // sanitizer build).
    struct ModelSummary {
        // Empty when the model read without error; otherwise it holds the error text.
        std::string error;
        int frames = 0;
        // Only the first tagCount tags, which are frame 0's, so each name appears once.
        std::vector<std::string> tags;
        std::vector<std::string> shaders;
    };

    // Filled on the first call and shared by the later tests through a function-local static. If
    // no model files exist, the map stays empty and each call searches again.
    static const std::map<fs::path, ModelSummary>& models()
    {
        static std::map<fs::path, ModelSummary> read;
        if (!read.empty())
            return read;
        for (const auto& path : files(".md3")) {
            // An entry is made before reading, so a model that fails still appears, with its
            // error, for the test to report.
            ModelSummary& summary = read[path];
            try {
                const fl::Md3Model model = fl::readMd3(fl::test::slurp(path.string()), path.string());
                summary.frames = static_cast<int>(model.frames.size());
                for (int i = 0; i < model.tagCount; ++i)
                    summary.tags.push_back(model.tags[static_cast<std::size_t>(i)].name);
                for (const auto& surface : model.surfaces)
                    summary.shaders.insert(summary.shaders.end(), surface.shaders.begin(), surface.shaders.end());
            } catch (const fl::Error& error) {
                summary.error = error.what();
            }
        }
        return read;
    }

    static TempDir* folder_;
};

TempDir* OpenArenaFiles::folder_ = nullptr;

bool hasTag(const std::vector<std::string>& tags, const std::string& name)
{
    return std::find(tags.begin(), tags.end(), name) != tags.end();
}

} // namespace

TEST_F(OpenArenaFiles, EveryImageDecodesAsWhatItsNameSays)
{
    std::size_t count = 0;
    std::size_t runLength = 0;
    for (const char* extension : {".tga", ".jpg", ".png"}) {
        for (const auto& path : files(extension)) {
            SCOPED_TRACE(path.string());
            const std::string bytes = fl::test::slurp(path.string());
            try {
                fl::Image image;
                if (std::string(extension) == ".tga") {
                    // Each format is also checked by its first bytes, so a file whose name and
                    // content disagree fails here.
                    EXPECT_EQ(fl::sniffImage(bytes), fl::ImageKind::Tga);
                    const auto info = fl::readTgaInfo(bytes, path.string());
                    // tgaRefusal is checked on the header alone, before the full decode.
                    EXPECT_FALSE(fl::tgaRefusal(info));
                    // Counts run-length files, so the real data is known to exercise that path.
                    runLength += info.runLength() ? 1 : 0;
                    image = fl::decodeTga(bytes, path.string());
                } else if (std::string(extension) == ".jpg") {
                    EXPECT_EQ(fl::sniffImage(bytes), fl::ImageKind::Jpeg);
                    const auto info = fl::readJpegInfo(bytes, path.string());
                    image = fl::decodeJpeg(bytes, path.string());
                    // The decoded size must equal the one in the JPEG header, so no shrinking
                    // happened.
                    EXPECT_EQ(image.width, info.width);
                    EXPECT_EQ(image.height, info.height);
                } else {
                    image = fl::decodePng(bytes, path.string());
                }
                EXPECT_GT(image.width, 0);
                EXPECT_EQ(image.rgba.size(),
                          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
                ++count;
            } catch (const fl::Error& error) {
                ADD_FAILURE() << error.what();
            }
        }
    }
    // Lower bounds that catch a mostly empty unpack passing with few files.
    EXPECT_GT(count, 200u);
    EXPECT_GT(runLength, 50u) << "OpenArena keeps many player TGAs run-length encoded";
}

TEST_F(OpenArenaFiles, EveryModelReadsAndItsPartsFitTogether)
{
    std::size_t assembled = 0;
    // Every model, not just those in assembled folders, must read without error and have at least
    // one frame.
    for (const auto& [path, model] : models()) {
        EXPECT_EQ(model.error, "") << path;
        EXPECT_GT(model.frames, 0) << path;
    }
    EXPECT_GT(models().size(), 80u);

    // Each model as the game joins it: legs carry the torso at tag_torso, the torso carries the head
    // at tag_head, and the animations stay within each part's frames.
    for (const auto& config : files(".cfg")) {
        if (lower(config.filename().string()) != "animation.cfg")
            continue;
        const fs::path folder = config.parent_path();
        // Map lookups use exact paths, so a folder whose parts have other names or cases is passed
        // over.
        const auto legs = models().find(folder / "lower.md3");
        const auto torso = models().find(folder / "upper.md3");
        if (legs == models().end() || torso == models().end())
            continue;
        SCOPED_TRACE(folder.string());
        try {
            const auto animations = fl::readAnimationConfig(fl::test::slurp(config.string()), config.string());
            EXPECT_TRUE(hasTag(legs->second.tags, "tag_torso"));
            EXPECT_TRUE(hasTag(torso->second.tags, "tag_head"));
            for (const fl::Anim anim : {fl::Anim::LegsIdle, fl::Anim::LegsRun}) {
                const auto& a = animations[anim];
                // An animation's frames run from firstFrame to firstFrame + numFrames - 1, so
                // their sum may equal the frame count but not exceed it.
                EXPECT_GE(a.firstFrame, 0);
                EXPECT_LE(a.firstFrame + a.numFrames, legs->second.frames);
            }
            for (const fl::Anim anim : {fl::Anim::TorsoStand, fl::Anim::TorsoAttack}) {
                const auto& a = animations[anim];
                EXPECT_LE(a.firstFrame + a.numFrames, torso->second.frames);
            }
            ++assembled;
        } catch (const fl::Error& error) {
            ADD_FAILURE() << error.what();
        }
    }
    EXPECT_GT(assembled, 15u);
}

TEST_F(OpenArenaFiles, ShaderScriptsAnswerForTheModelsShaders)
{
    std::vector<fl::ShaderScript> scripts;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder_->path() + "/scripts"))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths)
        scripts.push_back({"scripts/" + path.filename().string(), fl::test::slurp(path.string())});
    ASSERT_GT(scripts.size(), 20u);
    const fl::ShaderIndex shaders(scripts);

    // Every shader a player model names that a script defines leads to an image of the game's.
    std::size_t found = 0;
    for (const auto& [path, model] : models()) {
        for (const auto& shader : model.shaders) {
            // Shaders that no script defines give nothing and are passed over; the model then uses
            // the named image directly.
            const auto image = shaders.findImage(shader);
            if (!image)
                continue;
            ++found;
            EXPECT_FALSE(image->map.empty()) << shader;
            // The image reference must be a single word: a space would mean more of the stage line
            // was taken.
            EXPECT_EQ(image->map.find(' '), std::string::npos) << shader;
        }
    }
    EXPECT_GT(found, 0u);
}
