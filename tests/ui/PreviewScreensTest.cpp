// The preview on the image and Finish screens with Mesa's software OpenGL under Xvfb, on sarge of
// Debian's OpenArena read from its PK3s: picked images show on the model as they are picked, and
// the icon rendered from the preview never replaces a file of the user's.

#include "ui/Wizard.h"

#include "base/Platform.h"
#include "game/ModelFixture.h"
#include "game/formats/Tga.h"
#include "ui/Preview.h"
#include "ui/PreviewRenderer.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>

using namespace fl;

namespace {

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

// Pixels that are plainly the picked red, not the reddish shades of sarge's own texture.
int pixelsOf(const QImage& picture, bool red)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int main = red ? qRed(p) : qBlue(p);
            const int other = red ? qBlue(p) : qRed(p);
            count += main > 150 && qGreen(p) < 40 && other < 40 ? 1 : 0;
        }
    return count;
}
int redPixels(const QImage& picture)
{
    return pixelsOf(picture, true);
}
int bluePixels(const QImage& picture)
{
    return pixelsOf(picture, false);
}

class PreviewOnSarge : public test::Wizard {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kOpenArenaData + "/pak0.pk3"))
            GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data)";
        const QString why = ui::openGlUnavailableReason();
        if (!why.isEmpty()) {
            if (std::getenv("FL_PREVIEW_REQUIRE_GL"))
                FAIL() << "no OpenGL under Xvfb: " << why.toStdString();
            GTEST_SKIP() << "no OpenGL here: " << why.toStdString();
        }
        game = ownOpenArena("sarge", templateText);
        model = joinPath(game, "models", "players", "sarge");
        writeBytes(joinPath(model, "pure_red.tga"), encodeTga(test::plainImage(8, 8, 255, 0, 0)));
        ASSERT_TRUE(nameSkin("sarge", "red"));
    }

    // The preview of the screen, drawing, after a few frames.
    QImage grab(const char* screenName)
    {
        auto* preview = screen(screenName)->findChild<ui::Preview*>("Preview");
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return {};
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen(screenName)));
        EXPECT_TRUE(preview->drawing()) << preview->emptyReason().toStdString();
        if (!preview->drawing())
            return {};
        preview->setAnimation(PreviewAnimation::Still);
        QTest::qWait(100);
        return preview->view()->grabFramebuffer();
    }

    std::string templateText = test::kSargeWholeBody;
    std::string game;
    std::string model;
};

// The head and the body asked for one after the other (both replace the same texture of sarge's).
class PreviewOnSargeTwoImages : public PreviewOnSarge {
protected:
    PreviewOnSargeTwoImages()
    {
        templateText = ":hdhead\r\n:upupper\r\n:lolower\r\n#01head\r\n#02body\r\n\r\n"
                       "hd01h_head,models/players/sarge/\r\nup02u_torso,models/players/sarge/\r\n"
                       "lo02l_legs,models/players/sarge/\r\n";
    }
};

} // namespace

TEST_F(PreviewOnSarge, PickedImagesShowOnTheModelOnBothScreensAndTheIconComesFromThePreview)
{
    // Nothing picked: sarge in his own texture.
    const QImage own = grab("Addimage");
    EXPECT_LT(redPixels(own), 50);

    // Selecting the red picture shows it on the whole model before Next.
    control<ui::FileList>("Addimage", "File1")->setFileName("pure_red.tga");
    const QImage selected = grab("Addimage");
    EXPECT_GT(redPixels(selected), 2000);

    click("Addimage", "Command1");
    ASSERT_EQ(open(), QStringList{"Final"});
    // The finished skin, read through the game's files as the .skin files now name it.
    EXPECT_GT(redPixels(grab("Final")), 2000);
    EXPECT_FALSE(control<QComboBox>("Final", "PreviewTeam")->isEnabled()) << "no team variants yet";

    // The icon: icon_red.tga first, then under a free name, never over the user's file.
    auto* icon = control<QPushButton>("Final", "PreviewIcon");
    ASSERT_TRUE(icon->isEnabled());
    click("Final", "PreviewIcon");
    EXPECT_TRUE(messages().empty());
    const std::string first = readBytes(joinPath(model, "icon_red.tga"));
    const Image head = decodeTga(first, "icon_red.tga");
    EXPECT_EQ(head.width, 128); // sarge's own icon is 128 pixels
    EXPECT_EQ(control<ui::FileList>("Final", "File1")->fileName(), "icon_red.tga");
    writeBytes(joinPath(model, "icon_red.tga"), "the user's own");
    click("Final", "PreviewIcon");
    EXPECT_EQ(readBytes(joinPath(model, "icon_red.tga")), "the user's own");
    EXPECT_TRUE(readBytes(joinPath(model, "red_preview_icon.tga")) == first) << "the same head, under a free name";
    EXPECT_EQ(control<ui::FileList>("Final", "File1")->fileName(), "red_preview_icon.tga");
}

TEST_F(PreviewOnSarge, TheFinishScreenSwitchesToTheTeamVariantsThatExist)
{
    // Team variants the user made: the blue one wears pure blue.
    writeBytes(joinPath(model, "pure_blue.tga"), encodeTga(test::plainImage(8, 8, 0, 0, 255)));
    createFolder(joinPath(model, "red"));
    for (const char* team : {"red", "blue"}) {
        const std::string image = std::string("models/players/sarge/pure_") + team + ".tga";
        writeBytes(joinPath(model, std::string("lower_red_") + team + ".skin"), "l_legs," + image + "\n");
        writeBytes(joinPath(model, std::string("upper_red_") + team + ".skin"), "u_torso," + image + "\n");
        writeBytes(joinPath(model, "red", std::string("head_") + team + ".skin"), "h_head," + image + "\n");
    }
    control<ui::FileList>("Addimage", "File1")->setFileName("pure_red.tga");
    click("Addimage", "Command1");
    ASSERT_EQ(open(), QStringList{"Final"});
    auto* team = control<QComboBox>("Final", "PreviewTeam");
    ASSERT_TRUE(team->isEnabled());
    team->setCurrentIndex(2);
    const QImage blue = grab("Final");
    EXPECT_GT(bluePixels(blue), 2000);
    EXPECT_LT(redPixels(blue), 50);
    team->setCurrentIndex(0);
    EXPECT_GT(redPixels(grab("Final")), 2000);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PreviewOnSargeTwoImages, AnImagePickedAtNextStaysOnTheModelWhileTheNextIsChosen)
{
    control<ui::FileList>("Addimage", "File1")->setFileName("pure_red.tga");
    click("Addimage", "Command1");
    ASSERT_EQ(open(), QStringList{"Addimage"});
    ASSERT_EQ(control<ui::FileList>("Addimage", "File1")->fileName(), "");
    EXPECT_GT(redPixels(grab("Addimage")), 2000) << "the head's picture, picked at Next";
}

int main(int argc, char** argv)
{
    // The platform comes from QT_QPA_PLATFORM (xcb under Xvfb), not the offscreen one of ui_tests.
    QApplication app(argc, argv);
    ui::applyLook();
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
