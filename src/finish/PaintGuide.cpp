/*
 * Draws a paint guide: a dimmed copy of a skin texture with each model surface's texture-space
 * triangles outlined in its own colour and labelled with its name, then saved as a PNG beside the
 * texture. guideSurfaces picks surfaces out of an md3. paintGuide dims the pixels, maps each
 * triangle's texture coordinates to pixels, and hands edges and labels to a small Canvas, which
 * plots straight into the image's RGBA buffer with clipping. The bitmap font and colour table are
 * lookups used only while drawing. paintGuidePath and writePaintGuide name the result and write
 * it.
 */
#include "finish/PaintGuide.h"

#include "base/Platform.h"
#include "game/formats/Png.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace fl {

namespace {

using Colour = std::array<std::uint8_t, 3>;

// Colours that stay apart from each other and from a dimmed texture.
constexpr Colour kColours[] = {
    {255, 64, 64},  {64, 255, 64},  {80, 160, 255}, {255, 255, 64},
    {255, 64, 255}, {64, 255, 255}, {255, 160, 32}, {255, 255, 255},
};

// A 5x7 font for surface names (the game lower-cases them; capitals read better at this size).
struct Glyph {
    char letter;
    std::array<std::uint8_t, 7> rows; // five bits a row, the leftmost column in bit 4
};

constexpr Glyph kGlyphs[] = {
    {'a', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'b', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'c', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'e', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'f', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'g', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'h', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'i', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'j', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'l', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'m', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'n', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'o', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'r', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'s', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'t', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'u', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'v', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'x', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

// Drawn for any character missing from kGlyphs, so every character still fills its cell.
constexpr std::array<std::uint8_t, 7> kUnknownGlyph = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};

const std::array<std::uint8_t, 7>& glyphFor(char c)
{
    // The table is keyed by lower-case letters, so the character is folded before the linear
    // search.
    const char lower = foldCase(c);
    for (const Glyph& glyph : kGlyphs)
        if (glyph.letter == lower)
            return glyph.rows;
    return kUnknownGlyph;
}

// Plots into an Image it does not own, so the image must outlive the canvas, and its rgba must
// hold width*height*4 bytes.
class Canvas {
public:
    explicit Canvas(Image& image)
        : image_(image)
    {
    }

    void put(long x, long y, const Colour& colour)
    {
        // Off-picture pixels are dropped here, which lets lines and text run past the edges
        // without bounds checks of their own.
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height)
            return;
        // Pixels are RGBA rows of width pixels. The size_t casts keep y*width from overflowing on
        // large pictures, and alpha is forced opaque.
        std::uint8_t* p =
            image_.rgba.data()
            + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width) + static_cast<std::size_t>(x)) * 4;
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
        p[3] = 255;
    }

    // Bresenham; the end points are pixel centres.
    void line(double x0, double y0, double x1, double y1, const Colour& colour)
    {
        // floor then lround gives the pixel that contains a coordinate, e.g. 12.7 becomes 12 and
        // -0.3 becomes -1, so wrapped copies that fall off the left or top edge are clipped rather
        // than drawn on pixel 0.
        auto ax = std::lround(std::floor(x0));
        auto ay = std::lround(std::floor(y0));
        const auto bx = std::lround(std::floor(x1));
        const auto by = std::lround(std::floor(y1));
        // An edge longer than the picture many times over is a broken model: draw its ends only.
        const long limit = 4L * (image_.width + image_.height);
        const long dx = std::labs(bx - ax);
        // dy is kept negative, as in the all-octant form of the algorithm: the error starts at
        // dx+dy, and each step compares twice the error against both deltas.
        const long dy = -std::labs(by - ay);
        if (dx > limit || -dy > limit) {
            put(ax, ay, colour);
            put(bx, by, colour);
            return;
        }
        const long sx = ax < bx ? 1 : -1;
        const long sy = ay < by ? 1 : -1;
        long error = dx + dy;
        for (;;) {
            put(ax, ay, colour);
            if (ax == bx && ay == by)
                break;
            // Either axis or both advance in a step. Tracing (0,0) to (3,1): error starts at 2 and
            // the pixels are (0,0), (1,0), (2,1), (3,1).
            const long twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                ax += sx;
            }
            if (twice <= dx) {
                error += dx;
                ay += sy;
            }
        }
    }

    void text(long left, long top, const std::string& words, int scale, const Colour& colour)
    {
        constexpr Colour kShadow = {0, 0, 0};
        // Both passes cover the whole string: the shadow pass stamps a 3x3 black block around
        // every lit pixel, and only then does the colour pass draw, so one letter's outline never
        // covers a neighbour's strokes.
        for (int pass = 0; pass < 2; ++pass) {
            long x = left;
            for (char c : words) {
                const auto& rows = glyphFor(c);
                for (int row = 0; row < 7; ++row)
                    for (int column = 0; column < 5; ++column) {
                        // Column c reads bit 4-c, because bit 4 is the leftmost column.
                        if (((rows[static_cast<std::size_t>(row)] >> (4 - column)) & 1) == 0)
                            continue;
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx) {
                                // A dark outline first, so the name reads over any texture.
                                const long px = x + column * scale + dx;
                                const long py = top + row * scale + dy;
                                if (pass == 0) {
                                    for (int oy = -1; oy <= 1; ++oy)
                                        for (int ox = -1; ox <= 1; ++ox)
                                            put(px + ox, py + oy, kShadow);
                                } else {
                                    put(px, py, colour);
                                }
                            }
                    }
                // Each character advances six cells: five for the glyph and one blank.
                x += 6 * scale;
            }
        }
    }

private:
    Image& image_;
};

// Half the absolute cross product of the two edges from the first vertex; p holds three x,y pairs.
double triangleArea(const std::array<double, 6>& p)
{
    return std::fabs((p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1])) / 2;
}

} // namespace

// Indices wrap around the eight colours, so surface 8 shares surface 0's colour.
std::array<std::uint8_t, 3> guideColour(std::size_t index)
{
    return kColours[index % (sizeof kColours / sizeof kColours[0])];
}

std::vector<GuideSurface> guideSurfaces(const Md3Model& model, const std::vector<std::string>& names)
{
    std::vector<GuideSurface> surfaces;
    for (const Md3Surface& surface : model.surfaces) {
        // An empty names list keeps every surface. Otherwise a surface is kept only when its exact
        // name is listed.
        if (!names.empty() && std::find(names.begin(), names.end(), surface.name) == names.end())
            continue;
        surfaces.push_back({surface.name, surface.texCoords, surface.triangles});
    }
    return surfaces;
}

Image paintGuide(const Image& texture, const std::vector<GuideSurface>& surfaces)
{
    Image guide = texture;
    // Each channel drops to two fifths, e.g. 200 becomes 80. Alpha is made opaque so transparent
    // areas still show the lines, and a trailing partial pixel is skipped.
    for (std::size_t i = 0; i + 3 < guide.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c)
            guide.rgba[i + c] = static_cast<std::uint8_t>(guide.rgba[i + c] * 2 / 5);
        guide.rgba[i + 3] = 255;
    }
    // An empty picture comes back dimmed but undrawn, because the label clamps below need at least
    // a pixel each way.
    if (guide.width < 1 || guide.height < 1)
        return guide;

    Canvas canvas(guide);
    const double width = guide.width;
    const double height = guide.height;
    // Text grows by one step per 256 pixels of the shorter side: 1024x512 gives scale 2, and
    // anything under 512 gives 1.
    const int scale = std::max(1, std::min(guide.width, guide.height) / 256);
    for (std::size_t s = 0; s < surfaces.size(); ++s) {
        const GuideSurface& surface = surfaces[s];
        const Colour colour = guideColour(s);
        double largestArea = -1;
        std::array<double, 2> labelAt{};
        for (const auto& triangle : surface.triangles) {
            std::array<double, 6> p{};
            bool inside = true;
            for (std::size_t k = 0; k < 3; ++k) {
                const auto v = static_cast<std::size_t>(triangle[k]);
                // A triangle with a negative index, an index past the coordinates, or a NaN or
                // infinite coordinate is skipped whole rather than drawn in part.
                if (triangle[k] < 0 || v >= surface.texCoords.size() || !std::isfinite(surface.texCoords[v][0])
                    || !std::isfinite(surface.texCoords[v][1])) {
                    inside = false;
                    break;
                }
                p[2 * k] = static_cast<double>(surface.texCoords[v][0]);
                p[2 * k + 1] = static_cast<double>(surface.texCoords[v][1]);
            }
            if (!inside)
                continue;
            // The engine repeats a texture: bring the triangle into the first tile, then draw it
            // again one tile to the left and up, so a triangle across an edge shows on both sides.
            const double shiftS = std::floor(std::min({p[0], p[2], p[4]}));
            const double shiftT = std::floor(std::min({p[1], p[3], p[5]}));
            for (std::size_t k = 0; k < 3; ++k) {
                p[2 * k] = (p[2 * k] - shiftS) * width;
                p[2 * k + 1] = (p[2 * k + 1] - shiftT) * height;
            }
            // There are four copies: unmoved, shifted left, shifted up, and shifted both ways.
            // After the shift the smallest coordinates lie in [0,1), so one tile back covers
            // triangles up to a tile wide, and clipping drops the rest.
            for (int tileS = 0; tileS < 2; ++tileS)
                for (int tileT = 0; tileT < 2; ++tileT) {
                    const double ox = -tileS * width;
                    const double oy = -tileT * height;
                    for (std::size_t k = 0; k < 3; ++k) {
                        const std::size_t n = (k + 1) % 3;
                        canvas.line(p[2 * k] + ox, p[2 * k + 1] + oy, p[2 * n] + ox, p[2 * n + 1] + oy, colour);
                    }
                }
            // The area is measured in shifted pixel coordinates, so the largest triangle on the
            // picture gets the label.
            const double area = triangleArea(p);
            if (area > largestArea) {
                largestArea = area;
                // The centroid is wrapped back into the picture, since a shifted triangle can
                // reach past the right or bottom edge.
                labelAt = {std::fmod((p[0] + p[2] + p[4]) / 3, width), std::fmod((p[1] + p[3] + p[5]) / 3, height)};
            }
        }
        // largestArea stays -1 only when no triangle was usable, which leaves nowhere to put a
        // label.
        if (largestArea < 0 || surface.name.empty())
            continue;
        // The width leaves out the blank column after the last glyph: a five-letter name at scale
        // 1 is 29 pixels.
        const long textWidth = static_cast<long>(surface.name.size()) * 6 * scale - scale;
        const long textHeight = 7L * scale;
        // A name that cannot fit with a one-pixel margin is skipped. This test is also what keeps
        // the clamp bounds below in order.
        if (textWidth + 2 > guide.width || textHeight + 2 > guide.height)
            continue;
        // The label is centred on the centroid and clamped one pixel in from each edge, so its
        // shadow stays inside.
        const long left = std::clamp(std::lround(labelAt[0]) - textWidth / 2, 1L, guide.width - 1 - textWidth);
        const long top = std::clamp(std::lround(labelAt[1]) - textHeight / 2, 1L, guide.height - 1 - textHeight);
        canvas.text(left, top, surface.name, scale, colour);
    }
    return guide;
}

std::string paintGuidePath(const std::string& imagePath)
{
    // A dot counts only after the last slash, so "a.b/skin" gives "a.b/skin_guide.png".
    const auto slash = imagePath.find_last_of("/\\");
    const auto dot = imagePath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? imagePath.substr(0, dot) : imagePath) + "_guide.png";
}

std::string writePaintGuide(const std::string& imagePath, const Image& guide)
{
    const std::string path = paintGuidePath(imagePath);
    writeNewFile(path, encodePng(guide));
    return path;
}

} // namespace fl
