// Renders the screens as a user sees them, for the README: a skin for sarge on Debian's OpenArena
// install as a user who never started the game meets it (when it is installed; otherwise on the
// example game).
//   ui_screenshots <folder>   writes setup.png, mainform.png, mainform-models.png (OpenArena only),
//                             addimage.png, final.png, bot.png, describe.png and pakchoice.png there.

#include "base/Platform.h"
#include "game/GameFileSystem.h"
#include "settings/Settings.h"
#include "support/TempDir.h"
#include "ui/Controls.h"
#include "ui/Screen.h"
#include "ui/Screens.h"
#include "ui/Wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace fl;

namespace {

void save(QWidget* screen, const fs::path& file)
{
    QApplication::processEvents();
    if (!screen || !screen->grab().save(QString::fromStdString(file.string()))) {
        std::fprintf(stderr, "cannot save %s\n", file.c_str());
        std::exit(1);
    }
}

void save(ui::Screens& screens, const char* name, const fs::path& file)
{
    save(screens.screen(QString::fromLatin1(name)), file);
}

void press(ui::Screens& screens, const char* screen, const char* button)
{
    screens.screen(QString::fromLatin1(screen))->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    QApplication::processEvents();
}

const char* const kOpenArena = "/usr/share/games/openarena/baseoa";

// Setup with the OpenArena entry of the drive list chosen, model selection on sarge (only in the
// game's PK3s), its images from the copied originals and an icon from another folder, as a user
// with a fresh home folder meets them. Ends on the Finish screen.
void shootOpenArena(ui::Screens& screens, const fs::path& home, const fs::path& painted, const fs::path& out)
{
    screens.setMachine({home.string(), "/"});
    screens.showSetup();
    ui::Screen* setup = screens.screen("Setup");
    auto* drive = setup->findChild<ui::DriveList*>("Drive1");
    const int entry = drive->findText("OpenArena (~/.openarena/baseoa)");
    if (entry < 0) {
        std::fprintf(stderr, "OpenArena is not offered\n");
        std::exit(1);
    }
    drive->setCurrentIndex(entry);
    emit drive->activated(entry);
    QApplication::processEvents();
    save(setup, out / "setup.png");
    press(screens, "Setup", "Command1");

    ui::Screen* mainform = screens.screen("Mainform");
    if (!mainform) {
        std::fprintf(stderr, "model selection did not open on OpenArena\n");
        std::exit(1);
    }
    // The game's models, all in its PK3s; then sarge opened.
    auto* models = mainform->findChild<ui::DirList*>("Dir1");
    const std::string own = models->path();
    save(mainform, out / "mainform-models.png");
    models->setPath(joinPath(own, "sarge"));
    mainform->findChild<QLineEdit*>("Text1")->setText("red");
    save(mainform, out / "mainform.png");
    // Next makes sarge's folder and its template.
    press(screens, "Mainform", "Command1");
    if (!screens.screen("Addimage")) {
        std::fprintf(stderr, "no image screen for sarge\n");
        std::exit(1);
    }

    // The originals copied out of the game, ready to paint over.
    press(screens, "Addimage", "Command3");
    auto* images = screens.screen("Addimage")->findChild<ui::FileList*>("File1");
    images->setFileName("red_enkiskin.tga");
    save(screens, "Addimage", out / "addimage.png");
    for (int prompt = 0; prompt < 16 && screens.screen("Addimage"); ++prompt) {
        images->setFileName("red_enkiskin.tga");
        press(screens, "Addimage", "Command1");
    }

    // The icon, painted in another folder and brought in with "Icon from other folder...".
    const GameFileSystem game =
        GameFileSystem::open(joinPath(home.string(), ".openarena", "baseoa"), {home.string(), "/"});
    const fs::path icon = painted / "red_icon.tga";
    writeBytes(icon.string(), game.read("models/players/sarge/icon_default.tga"));
    auto& chooser = dynamic_cast<ui::ScriptedFileChoosers&>(screens.fileChoosers());
    chooser.answers = {icon.string()};
    press(screens, "Final", "Command3");
    // An earlier skin's archive, for the PK3 chooser.
    writeBytes(joinPath(home.string(), ".openarena", "baseoa", "skin_blue.pk3"), "");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_screenshots <folder>\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyLook();

    test::TempDir temp;
    const fs::path start = fs::path(temp.path()) / "Fennerlode";
    const fs::path game = fs::path(temp.path()) / "Quake3" / "baseq3";
    fs::create_directories(game);
    fs::copy(fs::path(FL_SOURCE_DIR) / "examples" / "baseq3", game, fs::copy_options::recursive);
    fs::create_directories(start / "cfgfiles");
    fs::copy_file(fs::path(FL_SOURCE_DIR) / "data" / "cfgfiles" / "walker.cfg", start / "cfgfiles" / "walker.cfg");
    fs::copy(fs::path(FL_SOURCE_DIR) / "data" / "aifiles", start / "aifiles");
    for (const char* pk3 : {"pak0.pk3", "zzz-skins.pk3"})
        writeBytes((game / pk3).string(), "");
    fs::current_path(start);
    WriteSettings({game.string(), start.string(), "Ann", "ann@example.org", "example.org/ann"});

    const bool openArena = fs::exists(fs::path(kOpenArena) / "pak0.pk3");
    ui::Screens screens(std::make_unique<ui::RecordedMessages>(), std::make_unique<ui::ScriptedFileChoosers>());
    std::string skinArchive = "zzz-skins.pk3";
    if (openArena) {
        const fs::path painted = fs::path(temp.path()) / "Pictures";
        fs::create_directories(painted);
        shootOpenArena(screens, fs::path(temp.path()) / "home", painted, out);
        skinArchive = "skin_blue.pk3";
    } else {
        // Without the game: the example game's walker.
        screens.showSetup();
        save(screens, "Setup", out / "setup.png");
        press(screens, "Setup", "Command1");
        screens.screen("Mainform")
            ->findChild<ui::DirList*>("Dir1")
            ->setPath(joinPath(game.string(), "models", "players", "walker"));
        screens.screen("Mainform")->findChild<QLineEdit*>("Text1")->setText("red");
        save(screens, "Mainform", out / "mainform.png");
        press(screens, "Mainform", "Command1");
        auto* images = screens.screen("Addimage")->findChild<ui::FileList*>("File1");
        images->setFileName("red_head.tga");
        save(screens, "Addimage", out / "addimage.png");
        press(screens, "Addimage", "Command1");
        images->setFileName("red_body.tga");
        press(screens, "Addimage", "Command1");
    }
    if (!screens.screen("Final")) {
        std::fprintf(stderr, "the Finish screen did not open\n");
        return 1;
    }

    ui::Screen* final = screens.screen("Final");
    final->findChild<ui::FileList*>("File1")->setFileName("red_icon.tga");
    final->findChild<QCheckBox*>("Check1")->click();
    final->findChild<QCheckBox*>("Check4")->click();
    final->findChild<QRadioButton*>("Option2")->setChecked(true);
    save(final, out / "final.png");

    // The modal screens, as Create shows them one after the other.
    test::whenShown(screens, "bot", [&](ui::Screen& bot) {
        bot.findChild<QSlider*>("Slider3")->setValue(8);
        bot.findChild<QRadioButton*>("Option2")->click();
        save(&bot, out / "bot.png");
        test::press(bot, "Command1");
    });
    test::whenShown(screens, "Describe", [&](ui::Screen& describe) {
        save(&describe, out / "describe.png");
        test::press(describe, "Command1");
    });
    test::whenShown(screens, "pakchoice", [&](ui::Screen& chooser) {
        chooser.findChild<ui::FileList*>("File1")->setFileName(skinArchive);
        save(&chooser, out / "pakchoice.png");
        test::press(chooser, "Command2");
    });
    // The summary at the end is modal too: closed, so that the program ends.
    test::whenShown(screens, "Summary", [&](ui::Screen& summary) { test::press(summary, "Command1"); });
    press(screens, "Final", "Command1");
    fs::current_path(out);
    return 0;
}
