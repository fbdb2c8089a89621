#pragma once

// Pictures for the readers' limits: huge sides in a few bytes, and JPEGs whose scans make work.
// Shared by the tests and the measuring programs.

#include <cstdint>
#include <string>
#include <vector>

namespace fl::test {

// A run-length TGA of one colour in 128-pixel runs (a few bytes for a huge picture); bgra holds
// bits / 8 bytes.
std::string runLengthTga(int width, int height, int bits, const std::vector<std::uint8_t>& bgra);

// A 16-bit RGBA PNG whose every sample is `high` in its upper byte, deflated a row at a time.
std::string sixteenBitPng(int width, int height, std::uint8_t high, bool interlaced = false);

// A grey JPEG of one shade; a progressive one gets its last scan repeated `repeats` more times.
std::string greyJpeg(int width, int height, std::uint8_t shade, bool progressive = false, int repeats = 0);

// The JPEG with its last scan repeated `times` more times: libjpeg only warns about each repeat
// and works through it, a pass over the whole picture.
std::string withRepeatedLastScan(const std::string& jpeg, int times);

} // namespace fl::test
