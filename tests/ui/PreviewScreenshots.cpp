// Renders the image and Finish screens with the preview, for the README: sarge of Debian's
// OpenArena from its PK3s, in a fresh home, with a picture picked that is his own texture in other
// colours. Needs OpenGL: run it under Xvfb.
//   scripts/xvfb.sh ui_preview_screenshots <folder>   writes addimage-preview.png and final-preview.png

#include "base/Platform.h"
#include "game/GameFileSystem.h"
#include "game/formats/Tga.h"
#include "settings/Settings.h"
#include "support/TempDir.h"
#include "ui/Preview.h"
#include "ui/Screen.h"
#include "ui/Screens.h"
#include "ui/Wizard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace fl;

namespace {

// Writes the reason to stderr and ends the program with status 1, so the run stops at the first
// screen or preview that is missing and no later picture is written.
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Waits until the screen is exposed and its preview draws, switches the preview to the idle
// animation, then waits 400 ms so frames are drawn before the screen is grabbed together with its
// previews into the given PNG file.
void save(ui::Screens& screens, const char* name, const fs::path& file)
{
    QWidget* screen = screens.screen(QString::fromLatin1(name));
    if (!screen || !QTest::qWaitForWindowExposed(screen))
        fail("the screen is not shown");
    auto* preview = screen->findChild<ui::Preview*>("Preview");
    if (!preview || !preview->drawing())
        fail("the preview does not draw: run under scripts/xvfb.sh");
    preview->setAnimation(PreviewAnimation::Idle);
    QTest::qWait(400);
    if (!ui::grabWithPreviews(screen).save(QString::fromStdString(file.string())))
        fail("cannot save the picture");
}

// The click's events are processed before returning, so the screen a button opens already exists
// when the next lookup by name asks for it.
void press(ui::Screens& screens, const char* screen, const char* button)
{
    screens.screen(QString::fromLatin1(screen))->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder; anything else prints the usage and returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_preview_screenshots <folder>\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    QApplication app(argc, argv);
    ui::applyLook();
    QApplication::setQuitOnLastWindowClosed(false);

    // Everything is made below a fresh temporary folder: a home with sarge's folder in its own
    // game folder, and a start directory with the template.
    test::TempDir temp;
    const fs::path home = fs::path(temp.path()) / "home";
    const fs::path game = home / ".openarena" / "baseoa";
    const fs::path model = game / "models" / "players" / "sarge";
    const fs::path start = fs::path(temp.path()) / "Fennerlode";
    fs::create_directories(model);
    fs::create_directories(start / "cfgfiles");
    ::setenv("HOME", home.c_str(), 1);
    // One image number, 01, is given to the head, upper and lower parts, so a single picked
    // picture covers the whole model and one Next leads to the Finish screen.
    writeBytes((start / "cfgfiles" / "sarge.cfg").string(),
               ":hdhead\r\n:upupper\r\n:lolower\r\n#01whole body\r\n\r\nhd01h_head,models/players/sarge/\r\n"
               "up01u_torso,models/players/sarge/\r\nlo01l_legs,models/players/sarge/\r\n");
    fs::current_path(start);
    WriteSettings({game.string(), start.string(), "Ann", "ann@example.org", "example.org/ann"});

    // Sarge's own texture with red and blue swapped: the picture the user picked.
    const Machine machine{home.string(), "/"};
    // The game folder is the fresh home's, and the machine root is "/", so the texture is read
    // through the installed game's files; messages from opening are ignored.
    const GameFileSystem files = GameFileSystem::open(game.string(), machine, [](const std::string&) {});
    Image body = decodeTga(files.read("models/players/grism/enkiskin.tga"), "enkiskin.tga", TgaRows::Declared);
    // Swaps bytes 0 and 2 of every 4-byte RGBA pixel, red and blue; the i + 3 bound stops before a
    // trailing partial pixel.
    for (std::size_t i = 0; i + 3 < body.rgba.size(); i += 4)
        std::swap(body.rgba[i], body.rgba[i + 2]);
    writeBytes((model / "blue_body.tga").string(), encodeTga(body));

    // Messages are recorded rather than shown, so no dialog waits for a click.
    ui::Screens screens(std::make_unique<ui::RecordedMessages>());
    screens.setMachine(machine);
    screens.state().ModelName = "sarge";
    screens.showMainform();
    screens.screen("Mainform")->findChild<QLineEdit*>("Text1")->setText("blue");
    press(screens, "Mainform", "Command1");
    if (!screens.screen("Addimage"))
        fail("the image screen did not open");
    // The picture is picked before the shot, so the preview already wears it.
    screens.screen("Addimage")->findChild<ui::FileList*>("File1")->setFileName("blue_body.tga");
    save(screens, "Addimage", out / "addimage-preview.png");
    press(screens, "Addimage", "Command1");
    if (!screens.screen("Final"))
        fail("the Finish screen did not open");
    // The icon is rendered from the preview before the Finish screen is shot.
    press(screens, "Final", "PreviewIcon");
    save(screens, "Final", out / "final-preview.png");
    // Leaves the temporary folder before temp is destroyed at the end of main.
    fs::current_path(out);
    return 0;
}
