// Create with team colours as the Finish screen does it, for a whole-process measured run
// (bench/team_colours.sh runs it under /usr/bin/time):
//
//   team_colours_run make DIR                  a game folder with three 2048x2048 pictures on major
//   team_colours_run create DIR WZZIP_DIR [plain]
//
// make writes DIR/major.cfg and DIR/baseq3/models/players/major with the head and torso as 24-bit
// TGAs, the legs as a run-length 24-bit TGA (painted-looking pictures: areas of colour, shading and
// a little grain) and an icon. create makes the skin "bench" from them: the .skin files, the icon,
// the team variants (not with plain) and the PK3 packed by WZZIP_DIR/wzzip. It prints the seconds
// of the tinting and of the packing, the size of the PK3, the processor seconds of the tinting
// and the size of each team copy.

#include "ProcessTime.h"
#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Icon.h"
#include "finish/Packaging.h"
#include "finish/TeamColours.h"
#include "game/formats/Image.h"
#include "game/formats/Tga.h"
#include "skins/ModelTemplate.h"
#include "skins/SkinFiles.h"
#include "wizard/WizardState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace fl;

namespace {

constexpr int kSide = 2048;
const char* const kImages[] = {"fl_head.tga", "fl_torso.tga", "fl_lower.tga"};
const char* const kTemplate = ":hdhead\r\n:upupper\r\n:lolower\r\n#h1head\r\n#t1torso\r\n#l1legs\r\n\r\n"
                              "hdh1h_head,models/players/major/\r\nupt1u_torso,models/players/major/\r\n"
                              "lol1l_legs,models/players/major/\r\n";

// A painted-looking picture: cells of a few colours, shaded across, with a grain of grain
// levels (0: flat areas, as run-length pictures are).
std::string paintedTga(unsigned seed, int grain, bool runLength)
{
    const std::uint8_t palette[][3] = {{142, 38, 30},   {60, 64, 72}, {201, 170, 120}, {32, 90, 48},
                                       {180, 180, 176}, {90, 60, 40}, {20, 20, 24},    {230, 200, 60}};
    TgaWriter writer(kSide, kSide, 24, runLength);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kSide) * 4);
    std::uint32_t random = seed;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const unsigned cell = static_cast<unsigned>((x / 192) * 7 + (y / 160) * 3) + seed;
            const std::uint8_t* base = palette[cell % 8];
            const double shade = 0.75 + 0.25 * std::sin(x * 0.004 + seed) * std::cos(y * 0.003);
            random = random * 1664525u + 1013904223u;
            const int noise = grain > 0 ? static_cast<int>(random >> 24) % (2 * grain + 1) - grain : 0;
            std::uint8_t* p = &row[static_cast<std::size_t>(x) * 4];
            for (int c = 0; c < 3; ++c) {
                const int level = grain > 0 ? static_cast<int>(base[c] * shade) + noise
                                            : static_cast<int>(base[c] * (shade > 0.75 ? 1.0 : 0.8));
                p[c] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
            }
            p[3] = 255;
        }
        writer.putRow(row.data());
    }
    return writer.take();
}

void make(const std::string& dir)
{
    createFolder(dir);
    writeBytes(joinPath(dir, "major.cfg"), kTemplate);
    const std::string model = joinPath(dir, "baseq3/models/players/major");
    createFolder(joinPath(dir, "baseq3"));
    createFolder(joinPath(dir, "baseq3/models"));
    createFolder(joinPath(dir, "baseq3/models/players"));
    createFolder(model);
    writeBytes(joinPath(model, kImages[0]), paintedTga(1, 2, false));
    writeBytes(joinPath(model, kImages[1]), paintedTga(2, 2, false));
    writeBytes(joinPath(model, kImages[2]), paintedTga(3, 0, true));
    Image icon;
    icon.width = icon.height = 64;
    icon.rgba.assign(64u * 64u * 4u, 160);
    writeBytes(joinPath(model, "icon_default.tga"), encodeTga(icon));
}

using fl::bench::processorSeconds;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int create(const std::string& dir, const std::string& wzzipDir, bool teams)
{
    WizardState state;
    state.StartPath = dir;
    state.ModelCfgPath = joinPath(dir, "major.cfg");
    state.Baseq3Path = joinPath(dir, "baseq3");
    state.WinzipPath = wzzipDir;
    state.ModelName = "major";
    state.SkinName = "bench";
    LoadModelTemplate(state);
    for (std::size_t i = 0; i < 3; ++i)
        state.ImageFile[i] = kImages[i];
    const std::string model = modelFolder(state);
    WriteSkinFiles(state, model);
    CopyIcon(state, model, "icon_default.tga");

    auto start = std::chrono::steady_clock::now();
    const double processor = processorSeconds();
    std::vector<std::string> written;
    if (teams)
        written = writeTeamVariants(state);
    const double tint = secondsSince(start);
    const double tintProcessor = processorSeconds() - processor;

    start = std::chrono::steady_clock::now();
    Process archiver = PackageSkin(state, ArchiveMode::SkinPk3, false, false, teams);
    while (archiver.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double pack = secondsSince(start);
    if (!archiver.succeeded()) {
        std::fprintf(stderr, "team_colours_run: the archiver failed:\n%s", archiver.errorOutput().c_str());
        return 1;
    }
    std::printf("tint %.3f s, pack %.3f s, pk3 %.2f MB, tint processor %.3f s\n", tint, pack,
                static_cast<double>(fileSize(archivePath(state, ArchiveMode::SkinPk3))) / 1e6, tintProcessor);
    for (const std::string& file : written) {
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".tga") == 0)
            std::printf("  %s %.2f MB\n", file.c_str(), static_cast<double>(fileSize(joinPath(model, file))) / 1e6);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
            make(argv[2]);
            return 0;
        }
        if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "plain") == 0)) && std::strcmp(argv[1], "create") == 0)
            return create(argv[2], argv[3], argc == 4);
    } catch (const Error& error) {
        std::fprintf(stderr, "team_colours_run: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: team_colours_run make DIR | create DIR WZZIP_DIR [plain]\n");
    return 2;
}
