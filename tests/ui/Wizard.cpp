#include "ui/Wizard.h"

#include "settings/Settings.h"

#include <QApplication>
#include <QPushButton>

#include <filesystem>

// Qt and fontconfig keep caches for the life of the process, which the leak checker reports.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace fs = std::filesystem;

namespace fl::test {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    ui::applyLook();
    QApplication::setQuitOnLastWindowClosed(false);
}

namespace {

std::unique_ptr<ui::MessageBoxes> recorder(ui::RecordedMessages*& keep)
{
    ensureApplication();
    auto messages = std::make_unique<ui::RecordedMessages>();
    keep = messages.get();
    return messages;
}

} // namespace

Wizard::Wizard()
    : screens(recorder(recorded))
{
    QObject::connect(&screens, &ui::Screens::lastScreenClosed, [this] { ended = true; });
}

Wizard::~Wizard()
{
    settle();
}

std::string Wizard::installExampleGame()
{
    const fs::path source = fs::path(FL_SOURCE_DIR) / "examples" / "baseq3";
    const fs::path target = fs::path(start.path()) / "baseq3";
    fs::copy(source, target, fs::copy_options::recursive);
    fs::create_directories(fs::path(start.path()) / "cfgfiles");
    fs::copy_file(fs::path(FL_SOURCE_DIR) / "data" / "cfgfiles" / "walker.cfg",
                  fs::path(start.path()) / "cfgfiles" / "walker.cfg");
    return target.string();
}

void Wizard::writeSettings(const std::string& baseq3, const std::string& author)
{
    WriteSettings({baseq3, start.path(), author, "ann@example.org", "example.org/ann"});
}

void Wizard::settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

ui::Screen* Wizard::screen(const char* name) const
{
    return screens.screen(QString::fromLatin1(name));
}

void Wizard::click(const char* screenName, const char* button)
{
    control<QPushButton>(screenName, button)->click();
    settle();
}

QColor textColour(const QWidget* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace fl::test
