#pragma once

// A small game folder holding one player model "tst" and the skin "good" made for it, for the
// checker's tests: each test breaks one thing and asks for the finding that names it.

#include "support/Pictures.h"
#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fl::test {

// An .md3 of one frame; each surface has one triangle of three vertices, or none when its name is
// given with a leading '!'.
std::string md3WithSurfaces(const std::vector<std::string>& surfaces);

// A TGA header followed by the pixels given (or zero bytes enough for the picture).
std::string tgaBytes(int type, int bits, int width, int height, bool topLeft = false, int colourMapType = 0);

// A zip written by hand, so that a test can give it what no archiver writes.
struct RawZipEntry {
    std::string name;
    std::string data;
    int method = 0;
    int flags = 0;
    bool zip64Extra = false;
};
std::string rawZip(const std::vector<RawZipEntry>& entries);

class GameFixture {
public:
    GameFixture();

    const std::string& folder() const { return dir_.path(); }
    std::string write(const std::string& gamePath, const std::string& bytes) const;
    void remove(const std::string& gamePath) const;
    // Adds a bot (by default "good", wearing the skin): its four files and scripts/<name>.bot.
    void addBot(const std::string& name = "good", const std::string& wears = "tst/good") const;
    // Every file of the skin and its model, as game path and content.
    std::vector<std::pair<std::string, std::string>> skinFiles() const;

    static constexpr const char* kFolder = "models/players/tst";

private:
    TempDir dir_;
};

} // namespace fl::test
