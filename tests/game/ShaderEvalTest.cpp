/*
 * Checks the shader evaluator against hand-worked numbers: wave values, animMap frame choice,
 * per-vertex colours and texture coordinates. Each colour or coordinate case parses a one-stage
 * shader with stageFrom and builds one vertex of eight floats. It then calls stageColours or
 * stageTexCoords with the stage, a one-vertex view of that data, and ShadeInputs holding the view
 * origin and time.
 */
#include "game/ShaderEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

fl::ShaderStage stageFrom(const std::string& lines)
{
    // The lines go after the stage's map line, inside the stage. A parse failure is reported but
    // the test continues; at(0) throws if no stage was made.
    auto shader = fl::parseShaderDefinition("{ {\nmap a.tga\n" + lines + "\n} }", 0, "t");
    EXPECT_FALSE(shader.failed) << shader.error;
    return shader.stages.at(0);
}

// One vertex: position, normal, s t.
std::vector<float> vertex(fl::Vec3 position, fl::Vec3 normal, float s = 0.1f, float t = 0.2f)
{
    // Eight floats per vertex, matching the stride of 8 passed to the stage functions.
    return {position[0], position[1], position[2], normal[0], normal[1], normal[2], s, t};
}

} // namespace

TEST(ShaderEval, WavesReadTheEnginesTables)
{
    // Worked values: sawtooth at 0.3 is 0.3 * 1024 = 307.2, floored to 307, so 307/1024. Frequency
    // 2 gives 614.4, floored to 614. A phase of 0.5 at time 0 reads half way along the table. Time
    // -0.25 wraps to 0.75. Triangle at 1/8 of a period is half way up to its peak. Square at 0.6
    // is in its negative half.
    const struct {
        const char* name;
        fl::Wave wave;
        double time;
        float expected;
    } cases[] = {
        // sin(256 * 360 / 1023 degrees): the table's 1023 steps put its peak just past entry 256.
        {"sin at a quarter period", {fl::WaveFunc::Sin, 0.5f, 0.5f, 0, 1}, 0.25, 0.5f + 0.5f * 0.99999883f},
        {"sin at zero", {fl::WaveFunc::Sin, 0.5f, 0.5f, 0, 1}, 0, 0.5f},
        {"triangle rises to 1 over a quarter", {fl::WaveFunc::Triangle, 0, 1, 0, 1}, 0.125, 0.5f},
        {"triangle falls below zero in its second half", {fl::WaveFunc::Triangle, 0, 1, 0, 1}, 0.625, -0.5f},
        {"square", {fl::WaveFunc::Square, 0, 1, 0, 1}, 0.6, -1},
        {"sawtooth steps by 1/1024", {fl::WaveFunc::Sawtooth, 0, 1, 0, 1}, 0.3, 307.0f / 1024},
        {"inverse sawtooth", {fl::WaveFunc::InverseSawtooth, 0, 1, 0, 1}, 0.3, 1 - 307.0f / 1024},
        {"phase shifts the table", {fl::WaveFunc::Sawtooth, 0, 1, 0.5f, 1}, 0, 0.5f},
        {"frequency scales time", {fl::WaveFunc::Sawtooth, 0, 1, 0, 2}, 0.3, 614.0f / 1024},
        {"negative time wraps round the table", {fl::WaveFunc::Sawtooth, 0, 1, 0, 1}, -0.25, 0.75f},
        {"noise gives its base", {fl::WaveFunc::Noise, 0.3f, 1, 0, 1}, 0.7, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A tolerance of 1e-6 is tight enough to tell one table step (1/1024) from the next.
        EXPECT_NEAR(fl::waveValue(c.wave, c.time), c.expected, 1e-6);
    }
}

TEST(ShaderEval, AnimMapFramesLineUpWithTheTables)
{
    // At 4 frames a second over 3 images: 0.3 s gives 1.2, frame 1; 0.76 s gives 3.04, and 3 mod 3
    // is frame 0; 1.0 s gives 4, frame 1.
    fl::ShaderStage stage;
    stage.images = {"a", "b", "c"};
    stage.animationSpeed = 4;
    const struct {
        double time;
        std::size_t frame;
    } cases[] = {{0, 0}, {0.3, 1}, {0.76, 0}, {1.0, 1}, {-1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(fl::animationFrame(stage, c.time), c.frame) << c.time;
    // With a single image the frame is 0 at any time.
    stage.images.resize(1);
    EXPECT_EQ(fl::animationFrame(stage, 5), 0u);
}

TEST(ShaderEval, ColoursAsComputeColorsMakesThem)
{
    const fl::Vec3 light = fl::engineEntityLight().direction;
    const float c = 0.2f; // a normal whose dot with the light is 0.2
    // With a unit light direction, this normal's dot with the light is exactly 0.2, so diffuse
    // adds 0.2 * 150 = 30 to the ambient 182.
    const fl::Vec3 partly{light[0] * c, light[1] * c, light[2] * c};
    const fl::Vec3 specularDir = [] {
        // The specular case's normal is (-960, 1980, 96) divided by its length.
        const float l = std::sqrt(960.0f * 960 + 1980.0f * 1980 + 96.0f * 96);
        return fl::Vec3{-960 / l, 1980 / l, 96 / l};
    }();
    // Byte results follow value * 255: const 0.5 gives 127 and alpha 0.25 gives 63. A sin wave at
    // time 0 is its base 0.5, giving 127. Square with base 2 clamps to 255. Portal range 200 seen
    // from 100 units away gives half, 127.
    const struct {
        const char* name;
        std::string lines;
        fl::Vec3 normal;
        fl::Vec3 view;
        std::array<int, 4> rgba;
    } cases[] = {
        {"identityLighting in a window is full light", "", {0, 0, 1}, {100, 0, 0}, {255, 255, 255, 255}},
        {"lightingDiffuse facing the light: 182 + 150, clamped",
         "rgbGen lightingDiffuse",
         light,
         {100, 0, 0},
         {255, 255, 255, 255}},
        {"lightingDiffuse facing away: the ambient 150 + 32",
         "rgbGen lightingDiffuse",
         {-light[0], -light[1], -light[2]},
         {100, 0, 0},
         {182, 182, 182, 255}},
        {"lightingDiffuse at a slant: 182 + 0.2 * 150",
         "rgbGen lightingDiffuse",
         partly,
         {100, 0, 0},
         {212, 212, 212, 255}},
        {"const colour and alpha",
         "rgbGen const ( 0.5 1 0 )\nalphaGen const 0.25",
         {0, 0, 1},
         {100, 0, 0},
         {127, 255, 0, 63}},
        {"rgbGen wave at time 0", "rgbGen wave sin 0.5 0.5 0 1", {0, 0, 1}, {100, 0, 0}, {127, 127, 127, 255}},
        {"rgbGen wave is clamped", "rgbGen wave square 2 1 0 1", {0, 0, 1}, {100, 0, 0}, {255, 255, 255, 255}},
        {"alphaGen wave", "alphaGen wave sawtooth 0 1 0.5 0", {0, 0, 1}, {100, 0, 0}, {255, 255, 255, 127}},
        {"entity colour is the entity's white",
         "rgbGen entity\nalphaGen entity",
         {0, 0, 1},
         {100, 0, 0},
         {255, 255, 255, 255}},
        {"oneMinusEntity is black", "rgbGen oneMinusEntity", {0, 0, 1}, {100, 0, 0}, {0, 0, 0, 255}},
        {"specular seen along the reflection",
         "alphaGen lightingSpecular",
         specularDir,
         {specularDir[0] * 50, specularDir[1] * 50, specularDir[2] * 50},
         {255, 255, 255, 255}},
        {"specular seen from the side",
         "alphaGen lightingSpecular",
         specularDir,
         {0, 0, 0.0f + 1e-3f},
         {255, 255, 255, 0}},
        {"portal alpha fades with the distance to the camera",
         "alphaGen portal 200",
         {0, 0, 1},
         {100, 0, 0},
         {255, 255, 255, 127}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fl::ShaderStage stage = stageFrom(k.lines);
        // The shader is parsed a second time because portalRange belongs to the shader, not the
        // stage, and it reaches the colour code only through inputs.
        auto shader = fl::parseShaderDefinition("{ {\nmap a.tga\n" + k.lines + "\n} }", 0, "t");
        const auto data = vertex({0, 0, 0}, k.normal);
        fl::ShadeInputs inputs;
        inputs.viewOrigin = k.view;
        inputs.portalRange = shader.portalRange;
        std::uint8_t rgba[4] = {};
        // {data.data(), 1, 8} is one vertex with a stride of eight floats.
        fl::stageColours(stage, {data.data(), 1, 8}, inputs, rgba);
        // Within one step: the engine's fast normalising and float sums land either side of a whole byte.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(rgba[i], k.rgba[i], 1) << "channel " << i;
    }
}

TEST(ShaderEval, TextureCoordinatesAsComputeTexCoordsMakesThem)
{
    // Worked values from base (0.1, 0.2). Scroll 0.5 -1 for 0.3 s gives offsets 0.15 and -0.3; the
    // fraction of -0.3 is 0.7, so t becomes 0.9. Rotate moves (-0.4, -0.3) from the centre to
    // (-0.3, 0.4), giving (0.2, 0.9). Stretch 2 halves the distance to 0.5, giving (0.3, 0.35).
    // Transform gives s = 0.1 + 0.2 * 3 + 5 and t = 0.1 * 2 + 0.2 * 4 + 6. Turb adds its full 0.1
    // to s and nothing to t. Order matters: scroll then scale gives (0.1 + 0.5) * 2 = 1.2, scale
    // then scroll gives 0.2 + 0.5 = 0.7.
    const struct {
        const char* name;
        std::string lines;
        fl::Vec3 position;
        fl::Vec3 normal;
        fl::Vec3 view;
        double time;
        float s, t;
    } cases[] = {
        {"base", "", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, 0, 0.1f, 0.2f},
        {"environment, seen head on", "tcGen environment", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, 0, 0.5f, 0.5f},
        {"environment, seen at 45 degrees",
         "tcGen environment",
         {0, 0, 0},
         {1, 0, 0},
         {100, 100, 0},
         0,
         0.5f - 0.5f * std::sqrt(0.5f),
         0.5f},
        {"environment, normal up", "tcGen environment", {0, 0, 0}, {0, 0, 1}, {0, 0, 100}, 0, 0.5f, 0.0f},
        {"vector", "tcGen vector ( 1 0 0 ) ( 0 0 1 )", {3, 4, 5}, {1, 0, 0}, {100, 0, 0}, 0, 3, 5},
        {"scroll keeps the fraction of its offset",
         "tcMod scroll 0.5 -1",
         {0, 0, 0},
         {1, 0, 0},
         {100, 0, 0},
         0.3,
         0.25f,
         0.9f},
        {"scale", "tcMod scale 2 3", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, 0, 0.2f, 0.6f},
        {"rotate 90 degrees a second for a second",
         "tcMod rotate 90",
         {0, 0, 0},
         {1, 0, 0},
         {100, 0, 0},
         1,
         0.2f,
         0.9f},
        {"stretch by a wave of 2 halves round the centre",
         "tcMod stretch sin 2 0 0 0",
         {0, 0, 0},
         {1, 0, 0},
         {100, 0, 0},
         0,
         0.3f,
         0.35f},
        {"transform", "tcMod transform 1 2 3 4 5 6", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, 0, 5.7f, 7.0f},
        {"turb at a quarter of its table", "tcMod turb 0 0.1 0 1", {256, 0, 0}, {1, 0, 0}, {100, 0, 0}, 0, 0.2f, 0.2f},
        {"scroll then scale", "tcMod scroll 0.5 0\ntcMod scale 2 1", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, 1, 1.2f, 0.2f},
        {"scale then scroll", "tcMod scale 2 1\ntcMod scroll 0.5 0", {0, 0, 0}, {1, 0, 0}, {100, 0, 0}, 1, 0.7f, 0.2f},
        {"an unreadable tcMod ends the list",
         "tcMod frob 1\ntcMod scale 2 2",
         {0, 0, 0},
         {1, 0, 0},
         {100, 0, 0},
         0,
         0.1f,
         0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fl::ShaderStage stage = stageFrom(c.lines);
        const auto data = vertex(c.position, c.normal);
        fl::ShadeInputs inputs;
        inputs.viewOrigin = c.view;
        inputs.time = c.time;
        float st[2] = {};
        fl::stageTexCoords(stage, {data.data(), 1, 8}, inputs, st);
        // A tolerance of 1e-4 leaves room for float rounding in the rotate and transform sums.
        EXPECT_NEAR(st[0], c.s, 1e-4);
        EXPECT_NEAR(st[1], c.t, 1e-4);
    }
}
