#include "finish/TeamColours.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/GameFileSystem.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"
#include "skins/SkinFiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fl {

namespace {

// Hues in degrees: the game's own team skins are a warm red and a slightly violet blue.
double teamHue(Team team)
{
    return team == Team::Red ? 0.0 : 225.0;
}

// Saturation given to a pixel that had none: greys become a muted team colour, so that the
// variants tell apart even where the skin is grey metal.
constexpr double kGreySaturation = 0.35;

void tintPixel(std::uint8_t* p, double hue)
{
    const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
    const double value = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double saturation = value > 0.0 ? (value - low) / value : 0.0;
    const double s = kGreySaturation + (1.0 - kGreySaturation) * saturation;
    // HSV back to RGB at the new hue.
    const double sector = hue / 60.0;
    const double f = sector - std::floor(sector);
    const double pV = value * (1.0 - s), qV = value * (1.0 - s * f), tV = value * (1.0 - s * (1.0 - f));
    double out[3];
    switch (static_cast<int>(std::floor(sector)) % 6) {
    case 0:
        out[0] = value, out[1] = tV, out[2] = pV;
        break;
    case 1:
        out[0] = qV, out[1] = value, out[2] = pV;
        break;
    case 2:
        out[0] = pV, out[1] = value, out[2] = tV;
        break;
    case 3:
        out[0] = pV, out[1] = qV, out[2] = value;
        break;
    case 4:
        out[0] = tV, out[1] = pV, out[2] = value;
        break;
    default:
        out[0] = value, out[1] = pV, out[2] = qV;
        break;
    }
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(out[i], 0.0, 1.0) * 255.0));
}

// The state as the team's .skin files see it: every image in use replaced by its team version.
WizardState teamState(const WizardState& state, Team team)
{
    WizardState teamed = state;
    for (const std::size_t i : imagesInUse(state))
        teamed.ImageFile[i] = teamImageFileName(state.ImageFile[i], team);
    return teamed;
}

// A tinted copy to make: the picture source in team's colours, written as target (name is target
// relative to the model folder).
struct TintJob {
    std::string source;
    std::string target;
    std::string name;
    Team team;
    bool icon;
    std::exception_ptr failure;
};

// At most this many pictures tinted at once: each thread holds its source and its copy whole.
constexpr std::size_t kMaxTintThreads = 4;

// Makes the copies, one picture a thread on the machine's cores. Once all have ended, the first
// failure in the jobs' order is thrown.
void makeTintedCopies(std::vector<TintJob>& jobs)
{
    std::atomic<std::size_t> next{0};
    // The files are written one at a time: the file writer is not made for threads.
    std::mutex writing;
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            TintJob& job = jobs[i];
            try {
                const std::string copy = tintedImageBytes(readBytes(job.source), job.source, job.team);
                const std::lock_guard<std::mutex> lock(writing);
                writeBytes(job.target, copy);
            } catch (...) {
                job.failure = std::current_exception();
            }
        }
    };
    const std::size_t count =
        std::min({jobs.size(), std::size_t{std::max(1u, std::thread::hardware_concurrency())}, kMaxTintThreads});
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < count; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones there are do the work
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    for (const TintJob& job : jobs) {
        if (job.failure)
            std::rethrow_exception(job.failure);
    }
}

void ensureFolderOf(const std::string& path)
{
    const std::string folder = parentFolder(path);
    if (!folder.empty() && findFolder(folder).empty())
        createFolder(folder);
}

// Every pixel's tint for one team's hue. A pixel's tint depends on its brightest and darkest
// channels alone, so a table of them holds every answer, made once a run by tintPixel itself.
class TintTable {
public:
    explicit TintTable(double hue)
    {
        for (int high = 0; high < 256; ++high) {
            for (int low = 0; low <= high; ++low) {
                std::uint8_t* entry = &tints_[index(static_cast<unsigned>(high), static_cast<unsigned>(low))];
                entry[0] = static_cast<std::uint8_t>(high);
                entry[1] = entry[2] = static_cast<std::uint8_t>(low);
                tintPixel(entry, hue);
            }
        }
    }

    // Tints count RGBA pixels in place.
    void apply(std::uint8_t* rgba, std::size_t count) const
    {
        for (std::size_t i = 0; i < count; ++i, rgba += 4) {
            const auto [low, high] = std::minmax({rgba[0], rgba[1], rgba[2]});
            const std::uint8_t* tint = &tints_[index(high, low)];
            rgba[0] = tint[0];
            rgba[1] = tint[1];
            rgba[2] = tint[2];
        }
    }

private:
    static std::size_t index(unsigned high, unsigned low) { return (std::size_t{high} * 256 + low) * 3; }

    std::vector<std::uint8_t> tints_ = std::vector<std::uint8_t>(256 * 256 * 3);
};

// Made on first use, once for each team, whichever thread asks first.
const TintTable& tintTable(Team team)
{
    if (team == Team::Red) {
        static const TintTable red(teamHue(Team::Red));
        return red;
    }
    static const TintTable blue(teamHue(Team::Blue));
    return blue;
}

// A TGA tinted a row at a time, never held whole, written as the source is: run-length stays
// run-length and 24 bits stay 24 bits (8-bit grey, which cannot hold a colour, becomes 24-bit
// colour). Top row first, as painted: the copy is written the way up the game reads every TGA.
std::string tintedTga(std::string_view bytes, const std::string& path, Team team)
{
    TgaRowReader reader(bytes, path);
    const TgaInfo& info = reader.info();
    const int bits = info.bits == 32 ? 32 : 24;
    TgaWriter writer(info.width, info.height, bits, info.runLength());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
    const TintTable& tints = tintTable(team);
    for (int y = 0; y < info.height; ++y) {
        // The written file's first row is its bottom one: a top-left source is read from its end.
        reader.readRow(info.topLeft ? info.height - 1 - y : y, row.data());
        tints.apply(row.data(), static_cast<std::size_t>(info.width));
        writer.putRow(row.data());
    }
    return writer.take();
}

} // namespace

Image tintImage(Image image, Team team)
{
    tintTable(team).apply(image.rgba.data(), image.rgba.size() / 4);
    return image;
}

std::string tintedImageBytes(std::string_view bytes, const std::string& path, Team team)
{
    switch (sniffImage(bytes)) {
    case ImageKind::Tga: {
        const TgaInfo info = readTgaInfo(bytes, path);
        if (const auto refusal = tgaRefusal(info))
            throw Error("Tinting the image", path, *refusal);
        return tintedTga(bytes, path, team);
    }
    case ImageKind::Jpeg:
        return encodeJpeg(tintImage(decodeJpeg(bytes, path), team));
    case ImageKind::Png:
        return encodePng(tintImage(decodePng(bytes, path), team));
    case ImageKind::Other:
        break;
    }
    throw Error("Tinting the image", path, "it is no TGA, JPEG or PNG picture");
}

std::vector<std::string> writeTeamVariants(const WizardState& state)
{
    const std::string model = modelFolder(state);
    const auto templateLines = readLines(state.ModelCfgPath);
    // The copies to make: every team image and icon that is not there (the author's own, or made
    // before), each once.
    std::vector<TintJob> jobs;
    const auto plan = [&](const std::string& source, const std::string& name, Team team, bool icon) {
        const std::string target = joinPath(model, name);
        const bool planned =
            std::any_of(jobs.begin(), jobs.end(), [&](const TintJob& job) { return job.target == target; });
        if (!planned && findFile(target).empty())
            jobs.push_back({joinPath(model, source), target, name, team, icon, nullptr});
    };
    for (const Team team : kTeams) {
        for (const std::size_t i : imagesInUse(state))
            plan(state.ImageFile[i], teamImageFileName(state.ImageFile[i], team), team, false);
        const std::string icon = teamIconFileName(state.SkinName, team);
        ensureFolderOf(joinPath(model, icon));
        plan(iconFileName(state.SkinName), icon, team, true);
    }
    makeTintedCopies(jobs);

    // Each team's images, its .skin files, its icon.
    std::vector<std::string> written;
    for (const Team team : kTeams) {
        for (const TintJob& job : jobs) {
            if (job.team == team && !job.icon)
                written.push_back(job.name);
        }
        const WizardState teamed = teamState(state, team);
        for (const std::size_t k : partsUpToFirstFree(state)) {
            const std::string name = teamSkinFileName(state.PartName[k], state.SkinName, team);
            const std::string path = joinPath(model, name);
            ensureFolderOf(path);
            writeTextFile(path, skinFileLines(teamed, k, templateLines));
            written.push_back(name);
        }
        for (const TintJob& job : jobs) {
            if (job.team == team && job.icon)
                written.push_back(job.name);
        }
    }
    return written;
}

std::vector<std::string> teamVariantFiles(const WizardState& state)
{
    std::vector<std::string> files;
    for (const Team team : kTeams) {
        for (const std::size_t i : imagesInUse(state))
            files.push_back(teamImageFileName(state.ImageFile[i], team));
        for (const std::size_t k : partsInUse(state))
            files.push_back(teamSkinFileName(state.PartName[k], state.SkinName, team));
        files.push_back(teamIconFileName(state.SkinName, team));
    }
    // An image used by two entries is packed once.
    std::vector<std::string> unique;
    for (const auto& file : files) {
        if (std::find(unique.begin(), unique.end(), file) == unique.end())
            unique.push_back(file);
    }
    return unique;
}

bool teamVariantsExist(const GameFileSystem& game, const std::string& model, const std::string& skinName)
{
    const std::string folder = playerModelPath(model) + "/";
    for (const Team team : kTeams) {
        for (const BodyPart part : kBodyParts) {
            if (!game.exists(folder + teamSkinFileName(bodyPartName(part), skinName, team)))
                return false;
        }
    }
    return true;
}

} // namespace fl
