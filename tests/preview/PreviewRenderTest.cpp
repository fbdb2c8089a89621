// The preview drawn with Mesa's software OpenGL: each part where it should be in its own colours,
// nothing for a missing image, the engine's default texture for a surface the skin does not name,
// and an icon the game reads.
#include "ui/Preview.h"
#include "ui/PreviewRenderer.h"

#include "base/Error.h"
#include "game/ModelFixture.h"
#include "game/formats/Tga.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

using fl::test::TempDir;

namespace {

// Installed game data used only by the Sarge test, which skips when pak0.pk3 is not there.
const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";
// Width and height in pixels of every rendered test image.
constexpr int kSize = 240;

// Skips where there is no OpenGL, except under the Xvfb run, which must have it.
#define REQUIRE_OPENGL()                                                                                               \
    do {                                                                                                               \
        const QString why = fl::ui::openGlUnavailableReason();                                                         \
        if (!why.isEmpty()) {                                                                                          \
            if (std::getenv("FL_PREVIEW_REQUIRE_GL"))                                                                  \
                FAIL() << "no OpenGL under Xvfb: " << why.toStdString();                                               \
            GTEST_SKIP() << "no OpenGL here: " << why.toStdString();                                                   \
        }                                                                                                              \
    } while (false)

enum class Colour { Background, Red, Green, Blue, Grey, White, Other };

// Pure colours stay pure under the engine's light: only their brightness changes.
Colour classify(QRgb pixel)
{
    // A pixel with alpha 0 counts as background, so the renderer must leave uncovered pixels fully
    // transparent.
    if (qAlpha(pixel) == 0)
        return Colour::Background;
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    const int low = std::min({r, g, b}), high = std::max({r, g, b});
    // Near-grey pixels, with channels within 8 of each other, are White above 200 and Grey below
    // 60. Anything in between is Other, e.g. (120,120,120).
    if (high - low < 8)
        return high > 200 ? Colour::White : (high < 60 ? Colour::Grey : Colour::Other);
    // A pure colour needs its own channel above 100 and the other two below 8, so (180,0,0) is Red
    // but (180,20,0) is Other.
    if (r > 100 && g < 8 && b < 8)
        return Colour::Red;
    if (g > 100 && r < 8 && b < 8)
        return Colour::Green;
    if (b > 100 && r < 8 && g < 8)
        return Colour::Blue;
    return Colour::Other;
}

struct Region {
    int count = 0;
    double meanY = 0;
};

// Counts pixels per colour class and averages their rows; a smaller meanY is higher in the image.
// Callers read missing classes with operator[], which adds them with count 0.
std::map<Colour, Region> regions(const QImage& image)
{
    std::map<Colour, Region> result;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            Region& region = result[classify(image.pixel(x, y))];
            ++region.count;
            region.meanY += y;
        }
    for (auto& [colour, region] : result)
        region.meanY /= std::max(region.count, 1);
    return result;
}

// A camera fitted to the still pose, so later renders after files change use the same view and can
// be compared pixel by pixel.
fl::PreviewCamera frontView(const fl::PlayerAssembly& assembly)
{
    fl::PlayerMesh mesh;
    assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Still, 0), mesh);
    return fl::fitCamera(mesh, 1.0f);
}

// The still pose from the front, by default with the whole model in view.
QImage render(const fl::PlayerAssembly& assembly, std::optional<fl::PreviewCamera> camera = {})
{
    fl::PlayerMesh mesh;
    assembly.buildMesh(assembly.pose(fl::PreviewAnimation::Still, 0), mesh);
    QString why;
    const QImage image = fl::ui::renderPreviewImage(assembly, mesh, camera ? *camera : fl::fitCamera(mesh, 1.0f),
                                                    QSize(kSize, kSize), why);
    // A null image means rendering failed, and why holds the reason. The null image is still
    // returned, so the caller's counts come out empty.
    EXPECT_FALSE(image.isNull()) << why.toStdString();
    return image;
}

fl::PlayerAssembly load(const fl::GameFileSystem& game, const std::string& model, const fl::PlayerOptions& options = {})
{
    // The shader index is read again on every load, so skins, shaders and images written between
    // loads are picked up.
    return fl::PlayerAssembly::load(game, fl::readShaderIndex(game), model, options);
}

} // namespace

TEST(PreviewRender, DrawsEachPartInItsOwnColourWhereThePartIs)
{
    REQUIRE_OPENGL();
    TempDir dir;
    fl::test::writeColourModel(dir, "cube");
    const fl::GameFileSystem game({dir.path()});
    const QImage image = render(load(game, "cube"));
    auto found = regions(image);
    // Every covered pixel must be one of the three pure colours.
    EXPECT_EQ(found[Colour::Other].count, 0) << "only the three colours and the background";
    EXPECT_EQ(found[Colour::Grey].count + found[Colour::White].count, 0);
    // Heights 10 (head), 20 (torso), 20 (legs), each in view.
    EXPECT_GT(found[Colour::Red].count, 500);
    EXPECT_GT(found[Colour::Green].count, 2 * found[Colour::Red].count / 2);
    EXPECT_GT(found[Colour::Blue].count, 2 * found[Colour::Red].count / 2);
    // Red head above green torso above blue legs, since a smaller mean row is higher.
    EXPECT_LT(found[Colour::Red].meanY, found[Colour::Green].meanY);
    EXPECT_LT(found[Colour::Green].meanY, found[Colour::Blue].meanY);
    EXPECT_GT(found[Colour::Background].count, kSize * kSize / 3);
}

TEST(PreviewRender, MissingImageLeavesItsPartUndrawnAndUnnamedSurfaceShowsTheDefaultTexture)
{
    REQUIRE_OPENGL();
    TempDir dir;
    fl::test::writeColourModel(dir, "cube");
    const fl::GameFileSystem game({dir.path()});
    const auto whole = load(game, "cube");
    // One camera for every render in this test, so pixel positions line up.
    const fl::PreviewCamera camera = frontView(whole);
    const QImage full = render(whole, camera);

    // Without the head's image, the head is left undrawn.
    std::filesystem::remove(dir.path() + "/models/players/cube/red.tga");
    const QImage missing = render(load(game, "cube"), camera);
    auto found = regions(missing);
    EXPECT_EQ(found[Colour::Red].count, 0);
    EXPECT_EQ(found[Colour::Other].count + found[Colour::Grey].count + found[Colour::White].count, 0);
    EXPECT_GT(found[Colour::Green].count, 500);
    // Where the head was is background now; the rest is drawn as before.
    int headPixels = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (classify(full.pixel(x, y)) == Colour::Red) {
                ++headPixels;
                // Every pixel that was red in the full render must now be background.
                EXPECT_EQ(classify(missing.pixel(x, y)), Colour::Background) << x << "," << y;
            }
    EXPECT_GT(headPixels, 0);

    // A skin naming only h_other leaves the head's surface unnamed, so it gets the default
    // texture.
    dir.write("models/players/cube/head_default.skin", "h_other,models/players/cube/red.tga\n");
    found = regions(render(load(game, "cube"), camera));
    EXPECT_EQ(found[Colour::Red].count, 0);
    // The default texture: dark grey with white lines at its border.
    EXPECT_GT(found[Colour::Grey].count, 300);
    EXPECT_GT(found[Colour::White].count, 20);
    // The grey must sit within 3 rows of where the red head was.
    EXPECT_NEAR(found[Colour::Grey].meanY, regions(full)[Colour::Red].meanY, 3) << "where the head is";
}

TEST(PreviewRender, DrawsEachSurfaceOneSidedAsTheGameDoes)
{
    REQUIRE_OPENGL();
    TempDir dir;
    fl::test::writeColourModel(dir, "cube");
    // A head of no thickness: its front side (facing +x) shows the right half of the picture,
    // green; its back side, the left half, red. Seen from behind, one-sided, only red is drawn
    // (drawn two-sided, the front side, drawn after the back at the same depth, would cover it).
    dir.write("models/players/cube/head.md3", fl::test::boxMd3({{"h_head", {0, -5, 0}, {0, 5, 10}}}, {}));
    fl::Image halves = fl::test::plainImage(16, 16, 255, 0, 0);
    // i / 4 is the pixel index and % 16 its column. Columns 8 to 15 become green, e.g. byte 40 is
    // pixel 10, in column 10.
    for (std::size_t i = 0; i < halves.rgba.size(); i += 4)
        if (i / 4 % 16 >= 8)
            halves.rgba[i] = 0, halves.rgba[i + 1] = 255;
    dir.write("models/players/cube/red.tga", fl::encodeTga(halves));
    dir.write("models/players/cube/upper_default.skin", "u_torso,models/players/cube/blue.tga\n");
    const fl::GameFileSystem game({dir.path()});
    const auto assembly = load(game, "cube");
    fl::PreviewCamera behind = frontView(assembly);
    // A yaw of 180 degrees looks at the model from behind.
    behind.yawDegrees = 180;
    auto found = regions(render(assembly, behind));
    EXPECT_GT(found[Colour::Red].count, 300);
    // Green under a twentieth of red allows a few edge pixels of the front side.
    EXPECT_LT(found[Colour::Green].count, found[Colour::Red].count / 20);
}

TEST(PreviewRender, SargesTagsPutTheHeadAboveTheTorsoAboveTheLegs)
{
    REQUIRE_OPENGL();
    if (!std::filesystem::exists(kOpenArenaData + "/pak0.pk3"))
        GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data)";
    TempDir home;
    const auto game = fl::GameFileSystem::open(kOpenArenaData, {home.path(), "/"});
    // Each part drawn alone, seen by the same camera as the whole model.
    const auto sarge = load(game, "sarge");
    fl::PlayerMesh mesh;
    sarge.buildMesh(sarge.pose(fl::PreviewAnimation::Still, 0), mesh);
    const fl::PreviewCamera camera = fl::fitCamera(mesh, 1.0f);
    struct Rows {
        // top and bottom start at kSize and -1, so the first covered pixel sets both.
        int top = kSize, bottom = -1, count = 0;
        double mean = 0;
    };
    std::array<Rows, 3> rows;
    for (const auto part : fl::kBodyParts) {
        // Each copy keeps only one part's batches but is rendered with the whole model's camera,
        // so rows compare across parts.
        fl::PlayerMesh alone = mesh;
        alone.batches.erase(std::remove_if(alone.batches.begin(), alone.batches.end(),
                                           [part](const auto& batch) { return batch.part != part; }),
                            alone.batches.end());
        QString why;
        const QImage image = fl::ui::renderPreviewImage(sarge, alone, camera, QSize(kSize, kSize), why);
        ASSERT_FALSE(image.isNull()) << why.toStdString();
        // Rows are indexed by the part's enum value; legs, torso and head are read below as 0, 1
        // and 2.
        Rows& r = rows[static_cast<std::size_t>(part)];
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (qAlpha(image.pixel(x, y)) != 0) {
                    r.top = std::min(r.top, y);
                    r.bottom = std::max(r.bottom, y);
                    r.mean += y;
                    ++r.count;
                }
        r.mean /= std::max(r.count, 1);
        ASSERT_GT(r.count, 300) << fl::bodyPartName(part);
    }
    const Rows& legs = rows[0];
    const Rows& torso = rows[1];
    const Rows& head = rows[2];
    EXPECT_LT(head.mean, torso.mean);
    EXPECT_LT(torso.mean, legs.mean);
    // Joined: the head sits on the torso's top, the torso on the legs' top.
    EXPECT_LE(head.top, torso.top);
    // The +3 allows up to three empty rows between the head's lowest pixel and the torso's
    // highest.
    EXPECT_GE(head.bottom + 3, torso.top);
    EXPECT_LT(head.bottom, torso.mean);
    EXPECT_GE(torso.bottom + 3, legs.top);
    EXPECT_GT(legs.bottom, torso.bottom);
}

TEST(PreviewRender, IconIsTheHeadInTheFormTheGameReads)
{
    REQUIRE_OPENGL();
    TempDir dir;
    fl::test::writeColourModel(dir, "cube");
    const fl::GameFileSystem game({dir.path()});
    const auto assembly = load(game, "cube");
    const std::string path = dir.path() + "/icon_new.tga";
    fl::ui::writePreviewIcon(assembly, 64, path);
    const std::string bytes = fl::test::slurp(path);
    const fl::TgaInfo info = fl::readTgaInfo(bytes, path);
    // TGA type 2 is uncompressed true colour. The file must be 32-bit, 64 by 64, with rows stored
    // bottom first.
    EXPECT_EQ(info.imageType, 2);
    EXPECT_EQ(info.bits, 32);
    EXPECT_FALSE(info.topLeft);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 64);
    const fl::Image icon = fl::decodeTga(bytes, path, fl::TgaRows::Declared);
    int red = 0, clear = 0, other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto* p = icon.pixel(x, y);
            const Colour c = classify(qRgba(p[0], p[1], p[2], p[3]));
            (c == Colour::Red ? red : c == Colour::Background ? clear : other)++;
        }
    // The head alone, filling most of the height, transparent around it.
    EXPECT_EQ(other, 0);
    // More than a quarter of the icon must be red and at least 256 pixels must be clear.
    EXPECT_GT(red, 64 * 64 / 4);
    EXPECT_GT(clear, 64 * 4);
}

TEST(PreviewRender, DrawsShaderStagesWithTheirBlendingAndAlphaTest)
{
    REQUIRE_OPENGL();
    TempDir dir;
    fl::test::writeColourModel(dir, "cube");
    const std::string folder = "models/players/cube/";
    // The head's picture: red, with alpha 0 in the left half of the part its front side shows (the
    // right half of the picture, as above).
    fl::Image holed = fl::test::plainImage(16, 16, 255, 0, 0);
    // Columns 8 to 11 get alpha 0. The front side shows columns 8 to 15, so half of what is seen
    // becomes transparent.
    for (std::size_t i = 0; i < holed.rgba.size(); i += 4)
        if (i / 4 % 16 >= 8 && i / 4 % 16 < 12)
            holed.rgba[i + 3] = 0;
    dir.write(folder + "red.tga", fl::encodeTga(holed));
    // The "tested" shader cuts pixels whose alpha is below 128. The "added" shader draws green
    // additively over red, which should give yellow.
    dir.write("scripts/cube.shader", "models/players/cube/tested\n{\n { map models/players/cube/red.tga\n"
                                     " alphaFunc GE128\n }\n}\n"
                                     "models/players/cube/added\n{\n { map models/players/cube/red.tga\n }\n"
                                     " { map models/players/cube/green.tga\n blendFunc add\n }\n}\n");
    const fl::GameFileSystem game({dir.path()});
    const auto plain = load(game, "cube");
    const fl::PreviewCamera camera = frontView(plain);
    const int opaque = regions(render(plain, camera))[Colour::Red].count;
    ASSERT_GT(opaque, 300) << "an image's own alpha does not cut it without a shader";

    dir.write(folder + "head_default.skin", "h_head," + folder + "tested\n");
    auto found = regions(render(load(game, "cube"), camera));
    // Expects about half the opaque count, within an eighth.
    EXPECT_NEAR(found[Colour::Red].count, opaque / 2, opaque / 8) << "GE128 drops the transparent half";

    dir.write(folder + "head_default.skin", "h_head," + folder + "added\n");
    const QImage added = render(load(game, "cube"), camera);
    int yellow = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const QRgb p = added.pixel(x, y);
            // Yellow is red and green both near full with no blue, which is what the additive
            // stage should produce.
            yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 8;
        }
    EXPECT_NEAR(yellow, opaque, opaque / 8) << "green added over red";
    // No pure red may remain, so green must reach every red pixel.
    EXPECT_EQ(regions(added)[Colour::Red].count, 0);
}

TEST(PreviewWidget, ShowsTheModelAndTakesTheMouse)
{
    REQUIRE_OPENGL();
    TempDir dir;
    fl::test::writeColourModel(dir, "cube");
    const fl::GameFileSystem game({dir.path()});
    fl::ui::Preview preview;
    preview.resize(320, 400);
    preview.showModel(std::make_shared<fl::PlayerAssembly>(load(game, "cube")));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    ASSERT_TRUE(preview.drawing()) << preview.emptyReason().toStdString();
    auto* view = preview.view();
    const QImage first = view->grabFramebuffer();
    auto found = regions(first.convertToFormat(QImage::Format_ARGB32));
    EXPECT_GT(found[Colour::Red].count, 100);

    const float distance = view->camera().distance;
    // Dragging 60 pixels to the right with the left button turns the view by 30 degrees, half a
    // degree per pixel.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 100), view->mapToGlobal(QPointF(160, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_FLOAT_EQ(view->camera().yawDegrees, 30.0f);
    // One wheel step of 120 must bring the camera closer.
    QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_LT(view->camera().distance, distance);
    // A double-click must restore yaw 0 and the original distance.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FLOAT_EQ(view->camera().yawDegrees, 0.0f);
    EXPECT_FLOAT_EQ(view->camera().distance, distance);

    preview.setAnimation(fl::PreviewAnimation::Run);
    // Lets the event loop run so the animation change reaches the view.
    QTest::qWait(50);
    EXPECT_EQ(view->animation(), fl::PreviewAnimation::Run);

    // The weapon checkbox is found by its object name, starts checked, and turns the weapon off in
    // the view when cleared.
    auto* weapon = preview.findChild<QCheckBox*>(QStringLiteral("PreviewWeapon"));
    ASSERT_TRUE(weapon);
    EXPECT_TRUE(weapon->isChecked());
    weapon->setChecked(false);
    EXPECT_FALSE(view->weaponShown());
    EXPECT_TRUE(preview.undrawnText().isEmpty());

    // An image that cannot be decoded, named by the head's skin, is listed in one line of
    // undrawnText.
    dir.write("models/players/cube/broken.tga", "not a picture");
    dir.write("models/players/cube/head_default.skin", "h_head,models/players/cube/broken.tga\n");
    preview.showModel(std::make_shared<fl::PlayerAssembly>(load(game, "cube")));
    EXPECT_EQ(preview.undrawnText(),
              QStringLiteral("Not drawn: h_head: models/players/cube/broken.tga cannot be decoded"));
}

TEST(PreviewWithoutOpenGl, SaysInOneLineWhyItIsEmpty)
{
    // Runs only where OpenGL is unavailable.
    if (fl::ui::openGlUnavailableReason().isEmpty())
        GTEST_SKIP() << "OpenGL is available here; the offscreen platform run checks this";
    TempDir dir;
    fl::test::writeColourModel(dir, "cube");
    const fl::GameFileSystem game({dir.path()});
    fl::ui::Preview preview;
    preview.showModel(std::make_shared<fl::PlayerAssembly>(load(game, "cube")));
    preview.setAnimation(fl::PreviewAnimation::Run);
    preview.show();
    EXPECT_FALSE(preview.drawing());
    // Without OpenGL, no view widget is created.
    EXPECT_EQ(preview.view(), nullptr);
    EXPECT_TRUE(preview.emptyReason().startsWith("No preview: "));
    // The reason must fit on one line.
    EXPECT_FALSE(preview.emptyReason().contains('\n'));
    QString why;
    EXPECT_TRUE(fl::ui::renderHeadIcon(load(game, "cube"), 64, why).isNull());
    EXPECT_FALSE(why.isEmpty());
    // Writing an icon must throw fl::Error and leave no file behind.
    EXPECT_THROW(fl::ui::writePreviewIcon(load(game, "cube"), 64, dir.path() + "/icon.tga"), fl::Error);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/icon.tga"));
}
