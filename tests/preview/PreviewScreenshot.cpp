// Renders the preview widget on a stock OpenArena model for the README:
//   scripts/xvfb.sh preview_screenshot OUT.png [MODEL [SKIN]]
#include "ui/Preview.h"

#include "base/Error.h"

#include <QApplication>
#include <QTest>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "preview_screenshot OUT.png [MODEL [SKIN]]\n";
        return 1;
    }
    const std::string model = argc > 2 ? argv[2] : "sarge";
    fl::PlayerOptions options;
    options.skin = argc > 3 ? argv[3] : "default";
    try {
        const auto game = fl::GameFileSystem::open("/usr/share/games/openarena/baseoa", {"/tmp/preview-home", "/"});
        fl::ui::Preview preview;
        preview.resize(360, 480);
        preview.showModel(std::make_shared<fl::PlayerAssembly>(
            fl::PlayerAssembly::load(game, fl::readShaderIndex(game), model, options)));
        preview.setAnimation(fl::PreviewAnimation::Still);
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview) || !preview.drawing()) {
            std::cerr << preview.emptyReason().toStdString() << "\n";
            return 1;
        }
        QTest::qWait(200);
        return fl::ui::grabWithPreviews(&preview).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    } catch (const fl::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
