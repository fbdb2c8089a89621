// The wizard's program: prepares its start directory, starts Qt and hands over to StartUp.

#include "base/Error.h"
#include "app/FirstScreenReport.h"
#include "app/StartUp.h"
#include "app/UserStartDirectory.h"
#include "ui/Screen.h"
#include "ui/Screens.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

const char* const kNoDisplay =
    "fennerlode: no display to open the wizard on.\n"
    "Fennerlode is a desktop program: start it in a graphical session (DISPLAY or WAYLAND_DISPLAY set).\n";

// Qt ends the process with abort() when no window system answers; say plainly what is wrong.
void failWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(EXIT_FAILURE);
    }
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
    // Installed, the wizard works in a start directory of the user's own; from a build tree it
    // stays in the current directory.
    try {
        fl::enterUserStartDirectory();
    } catch (const fl::Error& error) {
        std::cerr << "fennerlode: cannot prepare the start folder.\n" << error.what() << '\n';
        return EXIT_FAILURE;
    }

    // Test hook (see FirstScreenReport.h).
    if (fl::firstScreenReportRequested()) {
        fl::WizardState state;
        fl::FirstScreenReport report(std::cout);
        fl::StartUp(state, report);
        return EXIT_SUCCESS;
    }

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
