#pragma once

// Byte strings built field by field, as the game's binary formats lay them out: little-endian
// numbers, fixed-size names padded with zeros, and big-endian numbers for PNG.

#include <cstdint>
#include <cstring>
#include <string>

namespace fl::test {

struct Bytes {
    std::string data;

    void int32(std::int32_t value) { append(static_cast<std::uint32_t>(value), 4); }
    void uint32(std::uint32_t value) { append(value, 4); }
    void int16(int value) { append(static_cast<std::uint32_t>(value), 2); }
    void uint16(std::uint32_t value) { append(value, 2); }
    void float32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        append(bits, 4);
    }
    void big32(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    // text cut or padded with zeros to size bytes.
    void name(const std::string& text, std::size_t size = 64)
    {
        std::string field = text.substr(0, size);
        field.resize(size, '\0');
        data += field;
    }
    // Overwrites the little-endian 32-bit number at byte at.
    void put(std::size_t at, std::int32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            data[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
    }
    // The little-endian 32-bit number at byte at.
    std::int32_t at(std::size_t at) const
    {
        std::uint32_t value = 0;
        for (std::size_t i = 4; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(data[at + i]);
        return static_cast<std::int32_t>(value);
    }

private:
    void append(std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            data.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
};

} // namespace fl::test
