// Measured runs on hostile pictures: wall time and peak memory of one case per run, so that each
// run's peak is its own. Under Xvfb with Mesa's software OpenGL for the screens' cases:
//
//   scripts/xvfb.sh hostile_images_run next     the image screen at Next, eight 8192x8192 RLE TGAs
//   scripts/xvfb.sh hostile_images_run pick     the same, then an 8192x8192 RLE TGA picked, three times
//   hostile_images_run png                  an 8192x8192 16-bit PNG (522 KB) decoded for the preview
//   hostile_images_run jpeg                 an 8192x8192 progressive JPEG of 498 scans, the same
//   hostile_images_run check                a skin of 30 progressive 1024x1024 JPEGs of 498 scans checked
//   hostile_images_run tint                 team colours of an 8192x8192 RLE TGA (2.6 MB)
//
// Each prints one line: the case, the seconds its measured part took and the process's peak
// resident memory (VmHWM) in MB. Making the fixtures is not counted in the time, but it is in the
// peak; bench/hostile_images.sh runs each case alone and with the fixture only, to tell them apart.

#include "base/Platform.h"
#include "check/Check.h"
#include "finish/TeamColours.h"
#include "game/formats/Image.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/GameFileSystem.h"
#include "game/GameFolders.h"
#include "game/ModelFixture.h"
#include "game/Zips.h"
#include "settings/Settings.h"
#include "skins/TemplateMaker.h"
#include "support/Pictures.h"
#include "ui/Addimage.h"
#include "ui/Controls.h"
#include "ui/Messages.h"
#include "ui/Preview.h"
#include "ui/Screen.h"
#include "ui/ScreenPreview.h"
#include "ui/Screens.h"
#include "wizard/WizardState.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace fl;

namespace {

constexpr int kHuge = 8192;

double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* name, double took)
{
    std::printf("%s: %.2f s, peak %.0f MB\n", name, took, peakMegabytes());
}

// A 32-bit run-length TGA of one colour (2.6 MB at 8192x8192).
std::string runLengthTga(int width, int height, std::uint8_t shade)
{
    return test::runLengthTga(
        width, height, 32, {shade, static_cast<std::uint8_t>(shade / 2), static_cast<std::uint8_t>(255 - shade), 255});
}

// A progressive grey JPEG whose last scan is repeated until it has `scans` scans.
std::string emptyScansJpeg(int side, int scans)
{
    const std::string good = test::greyJpeg(side, side, 128, true);
    int count = 0;
    for (std::size_t at = good.find("\xFF\xDA"); at != std::string::npos; at = good.find("\xFF\xDA", at + 2))
        ++count;
    return test::withRepeatedLastScan(good, scans - count);
}

std::string tempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "fennerlode-hostile-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A player model whose parts have surfaces s0.. (count in all, spread over the three parts), each
// naming its own picture in the default skin (or in the skin given).
test::ZipEntries modelEntries(const std::string& model, int count, const std::string& skin,
                              const std::function<std::string(int)>& picture, const std::string& extension)
{
    const std::string folder = "models/players/" + model + "/";
    const char* parts[] = {"lower", "upper", "head"};
    test::ZipEntries entries{{"models/", ""}, {"models/players/", ""}, {folder, ""}};
    int surface = 0;
    for (int p = 0; p < 3; ++p) {
        const int here = count / 3 + (p < count % 3 ? 1 : 0);
        std::vector<test::BoxSurface> boxes;
        std::string skinText;
        for (int i = 0; i < here; ++i, ++surface) {
            const std::string name = "s" + std::to_string(surface);
            const float z = static_cast<float>(i) * 4;
            boxes.push_back({name, {-10, -10, z}, {10, 10, z + 4}});
            skinText += name + "," + folder + name + extension + "\n";
            entries.push_back({folder + name + extension, picture(surface)});
        }
        std::vector<test::TagAt> tags;
        if (p == 0)
            tags.push_back({"tag_torso", {0, 0, 20}});
        if (p == 1)
            tags.push_back({"tag_head", {0, 0, 20}});
        for (const auto& tag : tags)
            skinText += tag.name + ",\n";
        entries.push_back({folder + parts[p] + ".md3", test::boxMd3(boxes, tags)});
        entries.push_back({folder + parts[p] + "_" + skin + ".skin", skinText});
    }
    entries.push_back({folder + "animation.cfg", test::animationConfig(0, 1, 0, 20)});
    entries.push_back({folder + "icon_" + skin + ".tga", runLengthTga(64, 64, 90)});
    return entries;
}

// The image screen at Next over a game whose PK3 holds a model with eight 8192x8192 RLE TGAs;
// with picks, a picked 8192x8192 RLE TGA is selected, another image, and it again.
void screenAtNext(bool picks)
{
    const fs::path root = tempFolder();
    const fs::path baseq3 = root / "baseq3";
    // HOSTILE_SIDE=64 gives the same run on harmless pictures: what the screen costs anyway.
    const char* sideText = std::getenv("HOSTILE_SIDE");
    const int side = sideText ? std::atoi(sideText) : kHuge;
    const std::string tga = runLengthTga(side, side, 200);
    test::writeZip((baseq3 / "zzz-hostile.pk3").string(),
                   modelEntries(
                       "hostile", 8, "default", [&](int) { return tga; }, ".tga"));
    std::printf("fixture: %s, %ju bytes\n", (baseq3 / "zzz-hostile.pk3").c_str(),
                static_cast<std::uintmax_t>(fs::file_size(baseq3 / "zzz-hostile.pk3")));
    const fs::path own = baseq3 / "models" / "players" / "hostile";
    writeFile(own / "paint.tga", tga);
    writeFile(own / "small.tga", runLengthTga(64, 64, 30));
    fs::create_directories(root / "cfgfiles");
    fs::current_path(root);
    WriteSettings({baseq3.string(), root.string(), "Ann", "", ""});

    ui::Screens screens(std::make_unique<ui::RecordedMessages>());
    screens.setMachine({root.string(), "/"});
    ReadSettings(screens.state());
    WizardState& s = screens.state();
    s.ModelName = "hostile";
    s.SkinName = "red";
    const double atNext = seconds([&] {
        // What Next does: the template from the model's files, then the image screen, drawn.
        const TemplateResult made = templateOnDemand(baseq3.string(), {root.string(), "/"}, "hostile", "cfgfiles");
        s.ModelCfgPath = joinPath("cfgfiles", "hostile.cfg");
        (void)made;
        screens.create<ui::Addimage>()->open();
        QApplication::processEvents();
        if (ui::Screen* screen = screens.screen("Addimage"))
            ui::grabWithPreviews(screen);
    });
    ui::Screen* screen = screens.screen("Addimage");
    if (!screen)
        throw std::runtime_error("the image screen did not open");
    report("image screen at Next", atNext);
    if (!picks)
        return;
    auto* list = screen->findChild<ui::FileList*>(QStringLiteral("File1"));
    for (const char* name : {"paint.tga", "small.tga", "paint.tga"}) {
        const double took = seconds([&] {
            list->setFileName(name);
            QApplication::processEvents();
            ui::grabWithPreviews(screen);
        });
        report((std::string("selecting ") + name).c_str(), took);
    }
    fs::remove_all(root);
}

// The picture however the preview gives it (by value or shared).
[[maybe_unused]] const Image& held(const Image& image)
{
    return image;
}
[[maybe_unused]] const Image& held(const std::shared_ptr<const Image>& image)
{
    return *image;
}

void decodeForPreview(const char* name, const std::string& bytes, const std::string& extension)
{
    const fs::path root = tempFolder();
    const fs::path file = root / ("picked" + extension);
    writeFile(file, bytes);
    std::printf("fixture: %ju bytes\n", static_cast<std::uintmax_t>(bytes.size()));
    std::string why;
    const double took = seconds([&] {
        try {
            const auto picked = ui::readPickedImage(file.string());
            const Image& image = held(picked);
            why = std::to_string(image.width) + "x" + std::to_string(image.height) + " held";
        } catch (const Error& error) {
            why = error.reason();
        }
    });
    std::printf("%s\n", why.c_str());
    report(name, took);
    fs::remove_all(root);
}

void checkThirtyJpegs()
{
    const fs::path root = tempFolder();
    const fs::path baseq3 = root / "baseq3";
    const std::string jpeg = emptyScansJpeg(1024, 498);
    std::printf("fixture: 30 JPEGs of %zu bytes\n", jpeg.size());
    test::writeZip((baseq3 / "zzz-hostile.pk3").string(), modelEntries(
                                                              "hostile", 30, "red", [&](int) { return jpeg; }, ".jpg"));
    const GameFileSystem game = GameFileSystem::open(baseq3.string(), {root.string(), "/"});
    std::size_t findings = 0;
    const double took = seconds([&] { findings = checkSkin(game, "hostile", "red").size(); });
    std::printf("%zu findings\n", findings);
    report("checking a skin of 30 hostile JPEGs", took);
    fs::remove_all(root);
}

void tint()
{
    const fs::path root = tempFolder();
    const std::string tga = runLengthTga(kHuge, kHuge, 200);
    std::printf("fixture: %zu bytes\n", tga.size());
    std::size_t written = 0;
    const double took = seconds([&] { written = tintedImageBytes(tga, "skin.tga", Team::Red).size(); });
    std::printf("tinted copy: %zu bytes\n", written);
    report("team colours of an 8192x8192 RLE TGA", took);
    fs::remove_all(root);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "";
    try {
        if (which == "next" || which == "pick") {
            QApplication app(argc, argv);
            ui::applyLook();
            screenAtNext(which == "pick");
        } else if (which == "png") {
            decodeForPreview("an 8192x8192 16-bit PNG for the preview", test::sixteenBitPng(kHuge, kHuge, 0), ".png");
        } else if (which == "jpeg") {
            decodeForPreview("an 8192x8192 JPEG of 498 scans for the preview", emptyScansJpeg(kHuge, 498), ".jpg");
        } else if (which == "check") {
            checkThirtyJpegs();
        } else if (which == "tint") {
            tint();
        } else {
            std::fprintf(stderr, "usage: hostile_images_run next|pick|png|jpeg|check|tint\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
