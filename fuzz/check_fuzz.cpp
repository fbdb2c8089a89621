// Any bytes as a skin's PK3, checked over a game folder that holds a small player model: the
// checker must give findings, never crash, hang or read outside a buffer. Inputs whose first byte
// is even are the PK3 as they are (the zip reader's own ground); the others are cut at "\n--\n"
// into the files of a skin (its .skin files, texture, icon, bot entry and bot files) that become a
// real archive, so that the fuzzer reaches the .skin, image and bot rules behind the zip layer.
#include "check/Check.h"

#include "base/Platform.h"

#include "check/CheckFixture.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

const std::string& scratch()
{
    static const std::string path = [] {
        const std::string root = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/check_fuzz-"
                                 + std::to_string(::getpid());
        std::filesystem::remove_all(root);
        const std::string model = root + "/game/models/players/fz";
        std::filesystem::create_directories(model);
        fl::writeBytes(model + "/lower.md3", fl::test::md3WithSurfaces({"l_legs"}));
        fl::writeBytes(model + "/upper.md3", fl::test::md3WithSurfaces({"u_torso", "u_arm_1"}));
        fl::writeBytes(model + "/head.md3", fl::test::md3WithSurfaces({"h_head"}));
        fl::writeBytes(model + "/head_default.skin", "h_head,models/players/fz/h.tga\n");
        return root;
    }();
    return path;
}

const char* const kSkinFiles[] = {
    "models/players/fz/upper_s.skin",
    "models/players/fz/lower_s.skin",
    "models/players/fz/head_s.skin",
    "models/players/fz/t.tga",
    "models/players/fz/icon_s.tga",
    "scripts/s.bot",
    "botfiles/bots/s_c.c",
    "botfiles/bots/s_t.c",
    "models/players/fz/s/head_red.skin",
};

bool writeSkinArchive(const std::string& path, std::string_view text)
{
    std::remove(path.c_str());
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    std::size_t start = 0;
    for (const char* name : kSkinFiles) {
        if (start > text.size())
            break;
        const std::size_t end = std::min(text.find("\n--\n", start), text.size());
        const std::string_view part = text.substr(start, end - start);
        start = end + 4;
        if (zip_source_t* source = zip_source_buffer(zip, part.data(), part.size(), 0)) {
            if (zip_file_add(zip, name, source, ZIP_FL_ENC_RAW) < 0)
                zip_source_free(source);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string pk3 = scratch() + "/skin_s.pk3";
    if (data[0] % 2 == 0) {
        (void)fl::checkPk3LayoutBytes(bytes, pk3);
        fl::writeBytes(pk3, bytes);
    } else if (!writeSkinArchive(pk3, bytes)) {
        return 0;
    }
    const auto findings = fl::checkPk3({scratch() + "/game"}, pk3);
    for (const auto& finding : findings) {
        if (finding.file.empty() || finding.rule.empty() || finding.fix.empty())
            __builtin_trap();
    }
    return 0;
}
