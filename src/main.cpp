// The wizard's program: starts Qt and hands over to StartUp.

#include "app/StartUp.h"
#include "ui/Screen.h"
#include "ui/Screens.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const char* const kNoDisplay =
    "fennerlode: no display to open the wizard on.\n"
    "Fennerlode is a desktop program: start it in a graphical session (DISPLAY or WAYLAND_DISPLAY set).\n";

// Qt ends the process with abort() when no window system answers; say plainly what is wrong.
void failWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    std::fprintf(stderr, "%s\n%s", qPrintable(message), kNoDisplay);
    std::_Exit(EXIT_FAILURE);
}

bool displayNamed()
{
#ifdef __linux__
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (!displayNamed()) {
        std::fputs(kNoDisplay, stderr);
        return EXIT_FAILURE;
    }
    const QtMessageHandler previous = qInstallMessageHandler(failWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);

    fl::ui::applyLook();
    QApplication::setQuitOnLastWindowClosed(false);
    fl::ui::Screens screens(std::make_unique<fl::ui::QtMessageBoxes>());
    QObject::connect(&screens, &fl::ui::Screens::lastScreenClosed, &app, &QCoreApplication::quit);
    fl::StartUp(screens.state(), screens);
    return app.exec();
}
