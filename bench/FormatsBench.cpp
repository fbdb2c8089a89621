// Decoding the game's images and reading its models: formats_bench --benchmark_filter=...
// The pictures are 512x512, the size of a player skin's largest textures; the model is OpenArena's
// sarge, read from the installed PK3 when it is there.
#include "game/formats/Jpeg.h"
#include "game/formats/Md3.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"
#include "support/Pictures.h"
#include "support/Run.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Side of every test picture. runLengthTga and pngOf index rows with kSize too, so they only fit
// images of this size.
constexpr int kSize = 512;

// A painted-looking skin: flat areas of colour with noisy patches, as brushes leave them.
fl::Image paintedSkin()
{
    fl::Image image;
    image.width = kSize;
    image.height = kSize;
    image.rgba.resize(static_cast<std::size_t>(kSize) * kSize * 4);
    // A fixed seed makes every run encode the same picture, so timings compare across runs.
    std::mt19937 random(7);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p =
                image.rgba.data() + (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
            // 64x64 blocks whose column and row indices sum to a multiple of 3 get noise, for
            // example block (1,2) at x=70, y=130, while the others stay flat so that runs and
            // filters have something to compress.
            const bool noisy = ((x / 64) + (y / 64)) % 3 == 0;
            const auto noise = static_cast<std::uint8_t>(noisy ? random() % 32 : 0);
            p[0] = static_cast<std::uint8_t>((x / 32) * 16 + noise);
            p[1] = static_cast<std::uint8_t>((y / 32) * 16 + noise);
            p[2] = static_cast<std::uint8_t>(128 + noise);
            p[3] = 255;
        }
    }
    return image;
}

// Type 10 at 24 bits: runs where pixels repeat, raw packets elsewhere.
std::string runLengthTga(const fl::Image& image)
{
    // Keeps the 18-byte header from encodeTga and patches it: type 10 is run-length true colour,
    // 24 bits per pixel, and a descriptor of 0 gives bottom-left origin with no alpha bits.
    std::string out = fl::encodeTga(image).substr(0, 18);
    out[2] = 10;
    out[16] = 24;
    out[17] = 0;
    const auto pixel = [&](std::size_t i) {
        // With a bottom-left origin the file starts at the image's last row, so i=0 reads row
        // kSize-1.
        const std::size_t row = static_cast<std::size_t>(kSize) - 1 - i / kSize; // bottom row first
        const std::uint8_t* p = image.rgba.data() + (row * kSize + i % kSize) * 4;
        // TGA stores blue, green, red; the alpha byte is dropped for 24 bits.
        return std::string{static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    };
    const std::size_t total = static_cast<std::size_t>(kSize) * kSize;
    for (std::size_t i = 0; i < total;) {
        std::size_t run = 1;
        // A run packet holds at most 128 equal pixels; five equal pixels give header 0x84 followed
        // by one pixel.
        while (i + run < total && run < 128 && pixel(i + run) == pixel(i))
            ++run;
        if (run > 1) {
            out.push_back(static_cast<char>(0x80 | (run - 1)));
            out += pixel(i);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // A raw packet grows while each pixel differs from the one before, so it stops just before
        // two equal pixels, which begin the next run packet.
        while (i + raw < total && raw < 128 && pixel(i + raw) != pixel(i + raw - 1))
            ++raw;
        out.push_back(static_cast<char>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k)
            out += pixel(i + k);
        i += raw;
    }
    return out;
}

std::string jpegOf(const fl::Image& image, bool progressive)
{
    // The encoder is given three channels, so alpha is left out before encoding at quality 90.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        rgb.insert(rgb.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   image.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    return fl::test::jpegOf(rgb, kSize, kSize, 3, {90, progressive});
}

// RGBA, every row with the Sub filter.
std::string pngOf(const fl::Image& image)
{
    std::string rows;
    for (std::size_t y = 0; y < kSize; ++y) {
        // Filter byte 1 (Sub) before each row.
        rows.push_back('\x01');
        const std::uint8_t* in = image.rgba.data() + y * kSize * 4;
        for (std::size_t i = 0; i < kSize * 4; ++i)
            rows.push_back(static_cast<char>(in[i] - (i >= 4 ? in[i - 4] : 0)));
    }
    // IHDR fields after width and height: bit depth 8, colour type 6 (RGBA), then compression,
    // filter method and interlace all 0.
    const std::string header = fl::test::bigEndian(static_cast<std::uint32_t>(kSize))
                               + fl::test::bigEndian(static_cast<std::uint32_t>(kSize))
                               + std::string("\x08\x06\0\0\0", 5);
    return fl::test::pngFile(fl::test::pngChunk("IHDR", header), "", rows, 6);
}

template <typename Decode>
void decodeLoop(benchmark::State& state, const std::string& bytes, Decode decode)
{
    for (auto _ : state) {
        fl::Image image = decode(bytes);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    // Throughput is measured on the encoded file's size, not on the decoded pixels.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024;
}

void decodeTgaRaw32(benchmark::State& state)
{
    decodeLoop(state, fl::encodeTga(paintedSkin()), [](const std::string& b) { return fl::decodeTga(b, "skin.tga"); });
}

void decodeTgaRunLength24(benchmark::State& state)
{
    decodeLoop(state, runLengthTga(paintedSkin()), [](const std::string& b) { return fl::decodeTga(b, "skin.tga"); });
}

void decodeJpegBaseline(benchmark::State& state)
{
    decodeLoop(state, jpegOf(paintedSkin(), false), [](const std::string& b) { return fl::decodeJpeg(b, "skin.jpg"); });
}

void decodeJpegProgressive(benchmark::State& state)
{
    decodeLoop(state, jpegOf(paintedSkin(), true), [](const std::string& b) { return fl::decodeJpeg(b, "skin.jpg"); });
}

void decodePngRgba(benchmark::State& state)
{
    decodeLoop(state, pngOf(paintedSkin()), [](const std::string& b) { return fl::decodePng(b, "skin.png"); });
}

std::string unzipped(const std::string& archive, const std::string& entry)
{
    // unzip -p writes the entry to standard output; when the archive is missing the output comes
    // back empty.
    return fl::test::runProgram({"unzip", "-p", archive, entry}, {"", {}, false}).output;
}

void readSargeModel(benchmark::State& state)
{
    const std::string pak = "/usr/share/games/openarena/baseoa/pak0.pk3";
    std::string parts[3];
    const char* names[3] = {"lower.md3", "upper.md3", "head.md3"};
    for (int i = 0; i < 3; ++i)
        parts[i] = unzipped(pak, std::string("models/players/sarge/") + names[i]);
    // Only the lower part is tested, as all three come from the same archive.
    if (parts[0].empty()) {
        state.SkipWithError("OpenArena's pak0.pk3 is not installed");
        return;
    }
    std::size_t vertices = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the vertices of one reading of all three
        // parts.
        vertices = 0;
        for (const auto& part : parts) {
            const fl::Md3Model model = fl::readMd3(part, "sarge.md3");
            for (const auto& surface : model.surfaces)
                vertices += surface.vertices.size();
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["file_kB"] = static_cast<double>(parts[0].size() + parts[1].size() + parts[2].size()) / 1024;
}

} // namespace

// Every case reports in milliseconds; a 512x512 decode takes too long for the default nanoseconds
// to read well.
BENCHMARK(decodeTgaRaw32)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeTgaRunLength24)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeJpegBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeJpegProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(decodePngRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(readSargeModel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
