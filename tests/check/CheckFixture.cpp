#include "CheckFixture.h"

#include "base/Platform.h"
#include "game/formats/Image.h"
#include "game/formats/Tga.h"

#include <zlib.h>
// libjpeg's header needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fl::test {

namespace {

struct Bytes {
    std::string data;
    void int32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
    void int16(std::uint32_t value)
    {
        data.push_back(static_cast<char>(value & 0xff));
        data.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    void big32(std::uint32_t value)
    {
        for (int i = 3; i >= 0; --i)
            data.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
    void name(const std::string& text, std::size_t size)
    {
        std::string field = text;
        field.resize(size, '\0');
        data += field;
    }
};

std::string tgaImage(int size)
{
    Image image;
    image.width = size;
    image.height = size;
    image.rgba.assign(static_cast<std::size_t>(size * size * 4), 200);
    return encodeTga(image);
}

} // namespace

std::string md3WithSurfaces(const std::vector<std::string>& surfaces)
{
    constexpr std::uint32_t kHeader = 108, kFrame = 56, kSurfaceHeader = 108;
    Bytes b;
    b.data = "IDP3";
    b.int32(15);
    b.name("model", 64);
    b.int32(0);
    b.int32(1); // frames
    b.int32(0); // tags
    b.int32(static_cast<std::uint32_t>(surfaces.size()));
    b.int32(0);
    b.int32(kHeader);
    b.int32(kHeader + kFrame);
    b.int32(kHeader + kFrame);
    const std::size_t endAt = b.data.size();
    b.int32(0);
    b.name("", kFrame); // one frame, all zero
    for (const std::string& given : surfaces) {
        const bool empty = !given.empty() && given[0] == '!';
        const std::uint32_t vertices = empty ? 0 : 3, triangles = empty ? 0 : 1;
        const std::uint32_t triangleAt = kSurfaceHeader, texAt = triangleAt + 12 * triangles,
                            xyzAt = texAt + 8 * vertices, end = xyzAt + 8 * vertices;
        b.data += "IDP3";
        b.name(empty ? given.substr(1) : given, 64);
        b.int32(0);
        b.int32(1);
        b.int32(0); // shaders
        b.int32(vertices);
        b.int32(triangles);
        b.int32(triangleAt);
        b.int32(kSurfaceHeader); // shaders (none)
        b.int32(texAt);
        b.int32(xyzAt);
        b.int32(end);
        for (std::uint32_t i = 0; i < 3 * triangles; ++i)
            b.int32(i);
        b.name("", 8 * vertices + 8 * vertices);
    }
    const auto size = static_cast<std::uint32_t>(b.data.size());
    for (std::size_t i = 0; i < 4; ++i)
        b.data[endAt + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    return b.data;
}

std::string tgaBytes(int type, int bits, int width, int height, bool topLeft, int colourMapType)
{
    std::string header(18, '\0');
    header[1] = static_cast<char>(colourMapType);
    header[2] = static_cast<char>(type);
    header[12] = static_cast<char>(width & 0xff);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height & 0xff);
    header[15] = static_cast<char>(height >> 8);
    header[16] = static_cast<char>(bits);
    header[17] = static_cast<char>(topLeft ? 0x20 : 0);
    return header + std::string(static_cast<std::size_t>(width * height * (bits + 7) / 8), '\x40');
}

std::string pngBytes(int width, int height)
{
    const auto chunk = [](const std::string& type, const std::string& data) {
        Bytes b;
        b.big32(static_cast<std::uint32_t>(data.size()));
        const std::string body = type + data;
        b.data += body;
        b.big32(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
        return b.data;
    };
    Bytes ihdr;
    ihdr.big32(static_cast<std::uint32_t>(width));
    ihdr.big32(static_cast<std::uint32_t>(height));
    ihdr.data += std::string("\x08\x02\x00\x00\x00", 5);
    std::string raw;
    for (int y = 0; y < height; ++y)
        raw += std::string(1, '\0') + std::string(static_cast<std::size_t>(width * 3), '\x7f');
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
        static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr.data) + chunk("IDAT", packed) + chunk("IEND", "");
}

std::string jpegBytes(int width, int height, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * 3), 0x80);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

std::string rawZip(const std::vector<RawZipEntry>& entries)
{
    Bytes local, central;
    for (const auto& entry : entries) {
        const auto offset = static_cast<std::uint32_t>(local.data.size());
        const std::string extra = entry.zip64Extra ? std::string("\x01\x00\x08\x00", 4) + std::string(8, '\0') : "";
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        const auto header = [&](Bytes& b, bool inCentral) {
            b.data += inCentral ? std::string("PK\1\2", 4) : std::string("PK\3\4", 4);
            if (inCentral)
                b.int16(20);
            b.int16(20);
            b.int16(static_cast<std::uint32_t>(entry.flags));
            b.int16(static_cast<std::uint32_t>(entry.method));
            b.int32(0);
            b.int32(crc);
            b.int32(static_cast<std::uint32_t>(entry.data.size()));
            b.int32(static_cast<std::uint32_t>(entry.data.size()));
            b.int16(static_cast<std::uint32_t>(entry.name.size()));
            b.int16(static_cast<std::uint32_t>(extra.size()));
            if (inCentral) {
                b.int16(0);
                b.int16(0);
                b.int16(0);
                b.int32(0);
                b.int32(offset);
            }
            b.data += entry.name + extra;
        };
        header(local, false);
        local.data += entry.data;
        header(central, true);
    }
    Bytes end;
    end.data = std::string("PK\5\6", 4);
    end.int16(0);
    end.int16(0);
    end.int16(static_cast<std::uint32_t>(entries.size()));
    end.int16(static_cast<std::uint32_t>(entries.size()));
    end.int32(static_cast<std::uint32_t>(central.data.size()));
    end.int32(static_cast<std::uint32_t>(local.data.size()));
    end.int16(0);
    return local.data + central.data + end.data;
}

GameFixture::GameFixture()
{
    const std::string f = kFolder;
    write(f + "/lower.md3", md3WithSurfaces({"l_legs"}));
    // The game names U_Arm_1 "u_arm"; u_ghost has no vertices and is never drawn.
    write(f + "/upper.md3", md3WithSurfaces({"u_torso", "U_Arm_1", "!u_ghost"}));
    write(f + "/head.md3", md3WithSurfaces({"h_head", "h_visor"}));
    write(f + "/lower_default.skin", "l_legs,models/players/tst/legs.tga\n");
    write(f + "/upper_default.skin",
        "u_torso,models/players/tst/torso.tga\nu_arm,models/players/tst/torso.tga\ntag_head,\n");
    // The model's own skin leaves the visor out.
    write(f + "/head_default.skin", "h_head,models/players/tst/head.tga\n");
    write(f + "/lower_good.skin", "l_legs,models/players/tst/legs.tga\r\n");
    write(f + "/upper_good.skin",
        "tag_head,\r\nu_torso,models/players/tst/torso.tga\r\nu_arm,models/players/tst/torso.tga\r\n");
    write(f + "/head_good.skin", "h_head,models/players/tst/head.tga\r\nh_visor,models/players/tst/head.tga\r\n");
    write(f + "/legs.tga", tgaImage(16));
    write(f + "/torso.tga", tgaImage(16));
    write(f + "/head.tga", tgaImage(8));
    write(f + "/icon_good.tga", tgaImage(64));
}

std::string GameFixture::write(const std::string& gamePath, const std::string& bytes) const
{
    return dir_.write(gamePath, bytes);
}

void GameFixture::remove(const std::string& gamePath) const
{
    std::filesystem::remove(joinPath(dir_.path(), gamePath));
}

void GameFixture::addBot(const std::string& name, const std::string& wears) const
{
    const std::string files = "botfiles/bots/" + name;
    write(files + "_c.c",
        "skill 1\n{\n\tCHARACTERISTIC_NAME \"" + name + "\"\n\tCHARACTERISTIC_CHAT_FILE \"bots/" + name
            + "_t.c\"\n\tCHARACTERISTIC_CHAT_NAME \"" + name + "\"\n}\n");
    write(files + "_i.c", "weight \"item_health\" { return 10; }\n");
    write(files + "_w.c", "weight \"Railgun\" { return 10; }\n");
    write(files + "_t.c", "chat \"" + name + "\"\n{\n\ttype \"game_enter\" { \"hi\"; }\n}\n");
    write("scripts/" + name + ".bot",
        "{\n\tname       \"" + name + "\"\n\tmodel      " + wears + "\n\taifile     bots/" + name + "_c.c\n}\n");
}

std::vector<std::pair<std::string, std::string>> GameFixture::skinFiles() const
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"lower_good.skin", "upper_good.skin", "head_good.skin", "legs.tga", "torso.tga",
             "head.tga", "icon_good.tga"}) {
        const std::string path = std::string(kFolder) + "/" + name;
        files.emplace_back(path, slurp(joinPath(dir_.path(), path)));
    }
    return files;
}

} // namespace fl::test
