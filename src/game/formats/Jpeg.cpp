#include "game/formats/Jpeg.h"

#include "base/Error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace fl {

namespace {

const char* const kOperation = "Reading the JPEG image";

unsigned byteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// More scans than any encoder writes; a hostile progressive file can hold thousands of tiny ones,
// each a pass over the whole picture.
constexpr long kMaxScans = 500;

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// decoding function. Nothing with a destructor lives in that function between setjmp and the jump.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (damaged data) are not shown; libjpeg goes on, as in the game.
extern "C" void onMessage(j_common_ptr)
{
}

struct ScanLimit {
    jpeg_progress_mgr pub;
    ErrorManager* errors;
    DecodeBudget* budget;
    int scansPaid;
};

// Each scan is paid for as it starts: a pass over the picture's pixels, in the share of the
// components it carries.
extern "C" void onProgress(j_common_ptr info)
{
    auto* limit = reinterpret_cast<ScanLimit*>(info->progress);
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        std::snprintf(limit->errors->message, sizeof limit->errors->message, "it has more than %ld scans", kMaxScans);
        std::longjmp(limit->errors->jump, 1);
    }
    while (limit->scansPaid < decompress->input_scan_number) {
        ++limit->scansPaid;
        const std::uint64_t pixels = std::uint64_t{decompress->image_width} * decompress->image_height;
        const auto components = static_cast<std::uint64_t>(std::max(decompress->num_components, 1));
        const auto inScan =
            static_cast<std::uint64_t>(std::clamp(decompress->comps_in_scan, 1, decompress->num_components));
        if (!limit->budget->spend(pixels * inScan / components)) {
            std::snprintf(limit->errors->message, sizeof limit->errors->message,
                          "decoding it takes more work than is left for it (scan %d)", limit->scansPaid);
            std::longjmp(limit->errors->jump, 1);
        }
    }
}

// Where decoded rows go: C callbacks, so that nothing with a destructor sits between a jump and
// its target. begin learns the size that comes out, row gets each RGB row.
struct RowSink {
    void* context;
    void (*begin)(void* context, unsigned width, unsigned height);
    void (*row)(void* context, unsigned y, const unsigned char* rgb);
};

// Plain data in and out, so that the jumps skip nothing that needs cleaning up. Hands the RGB
// rows to sink; false with the reason in errors.message.
bool decodeRgb(const unsigned char* data, unsigned long size, const DecodeLimits& limits, DecodeBudget& budget,
               ErrorManager& errors, const RowSink& sink)
{
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.output_message = onMessage;
    ScanLimit limit;
    std::memset(&limit, 0, sizeof limit);
    limit.pub.progress_monitor = onProgress;
    limit.errors = &errors;
    limit.budget = &budget;
    unsigned char* volatile rgb = nullptr;

    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(rgb);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &limit.pub;
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    if (static_cast<std::uint64_t>(info.image_width) * info.image_height > limits.maxPixels) {
        std::snprintf(errors.message, sizeof errors.message, "the picture is %ux%u, larger than this program decodes",
                      info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    // libjpeg shrinks by up to 8 itself, in its inverse DCT: the rest is done on the rows.
    const int halvings =
        halvingsToFit(static_cast<int>(info.image_width), static_cast<int>(info.image_height), limits.maxSide);
    info.scale_num = 1;
    info.scale_denom = 1u << std::min(halvings, 3);
    jpeg_calc_output_dimensions(&info);
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        std::snprintf(errors.message, sizeof errors.message,
                      "invalid image format: %ux%u, components: %d (the game wants 3)", info.image_width,
                      info.image_height, info.output_components);
        jpeg_destroy_decompress(&info);
        return false;
    }
    rgb = static_cast<unsigned char*>(std::malloc(std::size_t{info.output_width} * 3));
    if (!rgb) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    sink.begin(sink.context, info.output_width, info.output_height);
    while (info.output_scanline < info.output_height) {
        const unsigned y = info.output_scanline;
        JSAMPROW row = rgb;
        jpeg_read_scanlines(&info, &row, 1);
        sink.row(sink.context, y, rgb);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(rgb);
    return true;
}

// The rows as RGBA with alpha 255, shrunk the rest of the way to maxSide.
struct ShrinkingSink {
    int maxSide = 0;
    std::unique_ptr<ShrinkingImage> image;
    std::vector<std::uint8_t> rgba;

    static void begin(void* context, unsigned width, unsigned height)
    {
        auto* self = static_cast<ShrinkingSink*>(context);
        const auto w = static_cast<int>(width);
        const auto h = static_cast<int>(height);
        self->image = std::make_unique<ShrinkingImage>(w, h, halvingsToFit(w, h, self->maxSide));
        self->rgba.assign(std::size_t{width} * 4, 255);
    }

    static void row(void* context, unsigned y, const unsigned char* rgb)
    {
        auto* self = static_cast<ShrinkingSink*>(context);
        const std::size_t pixels = self->rgba.size() / 4;
        for (std::size_t i = 0; i < pixels; ++i) {
            self->rgba[i * 4] = rgb[i * 3];
            self->rgba[i * 4 + 1] = rgb[i * 3 + 1];
            self->rgba[i * 4 + 2] = rgb[i * 3 + 2];
        }
        self->image->putRow(static_cast<int>(y), self->rgba.data());
    }
};

// Compresses width x height RGB rows into *buffer (malloc'ed by libjpeg, *size bytes); false with
// the reason in errors.message. The output lives in the caller's variables, so that the jump
// leaves nothing undefined; plain data, as for decodeRgb.
bool encodeRgb(const unsigned char* rgb, unsigned width, unsigned height, int quality, ErrorManager& errors,
               unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.output_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t{width} * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb) + stride * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

JpegInfo readJpegInfo(std::string_view bytes, const std::string& path)
{
    if (bytes.size() < 3 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        throw Error(kOperation, path, "it is no JPEG (no start-of-image marker)");
    std::size_t at = 2;
    while (true) {
        // A marker: 0xFF, any number of fill bytes 0xFF, then the code.
        while (at < bytes.size() && byteAt(bytes, at) != 0xFF)
            ++at; // stray bytes between segments, which libjpeg also skips
        while (at < bytes.size() && byteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= bytes.size())
            break;
        const unsigned code = byteAt(bytes, at++);
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue; // markers without a segment
        if (code == 0xD9 || code == 0xDA)
            break; // end of image or image data before any frame header
        if (at + 2 > bytes.size())
            break;
        const std::size_t length = (byteAt(bytes, at) << 8) | byteAt(bytes, at + 1);
        if (length < 2)
            throw Error(kOperation, path, "a marker segment has a wrong length");
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            if (length < 8 || at + 8 > bytes.size())
                break;
            JpegInfo info;
            info.precision = static_cast<int>(byteAt(bytes, at + 2));
            info.height = static_cast<int>((byteAt(bytes, at + 3) << 8) | byteAt(bytes, at + 4));
            info.width = static_cast<int>((byteAt(bytes, at + 5) << 8) | byteAt(bytes, at + 6));
            info.components = static_cast<int>(byteAt(bytes, at + 7));
            const unsigned kind = code & 0x03; // 0 sequential, 1 extended, 2 progressive, 3 lossless
            info.progressive = kind == 2;
            info.lossless = kind == 3;
            info.arithmetic = code >= 0xC9;
            return info;
        }
        at += length;
    }
    throw Error(kOperation, path, "it ends before its frame header");
}

Image decodeJpeg(std::string_view bytes, const std::string& path, std::uint64_t maxPixels)
{
    DecodeLimits limits;
    limits.maxPixels = maxPixels;
    return decodeJpeg(bytes, path, limits);
}

Image decodeJpeg(std::string_view bytes, const std::string& path, const DecodeLimits& limits)
{
    ErrorManager errors;
    std::memset(&errors, 0, sizeof errors);
    // Without a shared budget the decode has its own, from the size its header claims.
    std::uint64_t claimed = 0;
    try {
        const JpegInfo info = readJpegInfo(bytes, path);
        claimed = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
    } catch (const Error&) {
        // libjpeg says why below.
    }
    DecodeBudget own(decodeWorkFor(claimed));
    ShrinkingSink sink;
    sink.maxSide = limits.maxSide;
    const RowSink rows{&sink, &ShrinkingSink::begin, &ShrinkingSink::row};
    if (!decodeRgb(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                   limits, limits.budget ? *limits.budget : own, errors, rows))
        throw Error(kOperation, path, errors.message);
    return sink.image->finish();
}

std::string encodeJpeg(const Image& image, int quality)
{
    const auto width = static_cast<unsigned>(image.width);
    const auto height = static_cast<unsigned>(image.height);
    if (image.width < 1 || image.height < 1 || image.width > 65500 || image.height > 65500
        || image.rgba.size() != std::size_t{width} * height * 4)
        throw Error("Writing a JPEG", "", "the picture's size is not one a JPEG can have");
    std::vector<unsigned char> rgb(std::size_t{width} * height * 3);
    for (std::size_t i = 0, o = 0; i < image.rgba.size(); i += 4, o += 3) {
        rgb[o] = image.rgba[i];
        rgb[o + 1] = image.rgba[i + 1];
        rgb[o + 2] = image.rgba[i + 2];
    }
    ErrorManager errors{};
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool written = encodeRgb(rgb.data(), width, height, quality, errors, &bytes, &size);
    std::string out = written ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    std::free(bytes);
    if (!written)
        throw Error("Writing a JPEG", "", errors.message);
    return out;
}

} // namespace fl
