/*
 * Builds the bytes and files the checker tests run on. The game folder sits in a temporary
 * directory and holds the model tst (three .md3 parts and default skins) and the skin good (three
 * CRLF skins, three images and a 64x64 icon). Builders make MD3, TGA and hand-written zip bytes.
 * GameFixture addresses every file by its game-relative path under its TempDir, so a test breaks
 * the skin by writing or removing single files, and skinFiles gathers the skin's current bytes for
 * packing.
 */
#include "CheckFixture.h"

#include "base/Platform.h"
#include "game/formats/Image.h"
#include "game/formats/Tga.h"
#include "support/Bytes.h"
#include "support/Md3Builder.h"

#include <zlib.h>

#include <filesystem>

namespace fl::test {

namespace {

// A square picture whose every RGBA byte is 200, encoded as TGA; size 16 gives 16*16*4 = 1024
// pixel bytes.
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
    Md3Data model;
    for (const std::string& given : surfaces) {
        Md3SurfaceData surface;
        surface.name = given;
        // A leading '!' gives a surface of the remaining name with no triangles or vertices; every
        // other surface gets one triangle over three default vertices and texture coordinates.
        if (!given.empty() && given[0] == '!') {
            surface.name = given.substr(1);
        } else {
            surface.triangles = {{0, 1, 2}};
            surface.texCoords.resize(3);
            surface.vertices.resize(3);
        }
        model.surfaces.push_back(surface);
    }
    return md3Bytes(model);
}

std::string tgaBytes(int type, int bits, int width, int height, bool topLeft, int colourMapType)
{
    // topLeft sets the descriptor bit for a top-down origin. The pixel count multiplies before
    // dividing: 16x16 at 32 bits gives 256*39/8 = 1248 bytes of 0x40, never fewer than the 1024
    // the picture needs.
    return tgaHeader(type, bits, width, height, topLeft ? 0x20 : 0, 0, colourMapType)
           + std::string(static_cast<std::size_t>(width * height * (bits + 7) / 8), '\x40');
}

std::string rawZip(const std::vector<RawZipEntry>& entries)
{
    // Each entry is stored as given: both sizes are the data's length whatever method and flags
    // claim, so a test can label plain bytes as compressed or encrypted.
    Bytes local, central;
    for (const auto& entry : entries) {
        // Where this entry's local header starts; its central entry points back here.
        const auto offset = static_cast<std::uint32_t>(local.data.size());
        const std::string extra = entry.zip64Extra ? std::string("\x01\x00\x08\x00", 4) + std::string(8, '\0') : "";
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        // One writer for both kinds of header: the central one adds a version-made-by field before
        // the shared fields, and comment length, disk, attribute and local-offset fields after
        // them.
        const auto header = [&](Bytes& b, bool inCentral) {
            b.data += inCentral ? std::string("PK\1\2", 4) : std::string("PK\3\4", 4);
            if (inCentral)
                b.int16(20);
            b.int16(20);
            b.uint16(static_cast<std::uint32_t>(entry.flags));
            b.uint16(static_cast<std::uint32_t>(entry.method));
            b.int32(0);
            b.uint32(crc);
            b.uint32(static_cast<std::uint32_t>(entry.data.size()));
            b.uint32(static_cast<std::uint32_t>(entry.data.size()));
            b.uint16(static_cast<std::uint32_t>(entry.name.size()));
            b.uint16(static_cast<std::uint32_t>(extra.size()));
            if (inCentral) {
                b.int16(0);
                b.int16(0);
                b.int16(0);
                b.int32(0);
                b.uint32(offset);
            }
            b.data += entry.name + extra;
        };
        header(local, false);
        local.data += entry.data;
        header(central, true);
    }
    Bytes end;
    // The end record counts the entries twice (on this disk and in all), then gives the central
    // directory's size and its offset, which is the local section's length because the directory
    // follows it directly.
    end.data = std::string("PK\5\6", 4);
    end.int16(0);
    end.int16(0);
    end.uint16(static_cast<std::uint32_t>(entries.size()));
    end.uint16(static_cast<std::uint32_t>(entries.size()));
    end.uint32(static_cast<std::uint32_t>(central.data.size()));
    end.uint32(static_cast<std::uint32_t>(local.data.size()));
    end.int16(0);
    return local.data + central.data + end.data;
}

GameFixture::GameFixture()
{
    // The model's own skins use LF, while the good skins use CRLF and list tag_head first in the
    // upper part, so both line ends and both orders reach the checker.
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

// Returns what TempDir::write returns, which tests use as the written file's full path.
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
    write(files + "_c.c", "skill 1\n{\n\tCHARACTERISTIC_NAME \"" + name + "\"\n\tCHARACTERISTIC_CHAT_FILE \"bots/"
                              + name + "_t.c\"\n\tCHARACTERISTIC_CHAT_NAME \"" + name + "\"\n}\n");
    write(files + "_i.c", "weight \"item_health\" { return 10; }\n");
    write(files + "_w.c", "weight \"Railgun\" { return 10; }\n");
    write(files + "_t.c", "chat \"" + name + "\"\n{\n\ttype \"game_enter\" { \"hi\"; }\n}\n");
    write("scripts/" + name + ".bot",
          "{\n\tname       \"" + name + "\"\n\tmodel      " + wears + "\n\taifile     bots/" + name + "_c.c\n}\n");
}

// The seven files of the good skin itself (three .skin files, three images and the icon), read
// from disk at the time of the call; the .md3 parts and default skins are left out.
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
