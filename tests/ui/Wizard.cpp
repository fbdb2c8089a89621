/*
 * Fixture code that runs the real screens in one offscreen QApplication, with message boxes
 * recorded and file dialogs answered from a queue. The Wizard constructor hands those two objects
 * to Screens while keeping plain pointers to them, and it starts a timer that closes each Summary
 * and keeps its text. whenShown works the same way: a 5 ms timer polls for a named screen so a
 * test can act inside a modal loop. settle must run after clicks so open() reflects screens
 * opened, closed or deleted.
 */
#include "ui/Wizard.h"

#include "base/Platform.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdlib>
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
    // One application per process; later calls return at once.
    if (QApplication::instance())
        return;
    // Set before the QApplication is built, because the platform is chosen at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    ui::applyLook();
    // Closing the last screen must not quit the application; the lastScreenClosed signal sets
    // ended instead.
    QApplication::setQuitOnLastWindowClosed(false);
}

namespace {

// Runs inside the initializer of screens, so it also makes sure the application exists before any
// screen is built; the caller gets ownership and keep a non-owning pointer.
std::unique_ptr<ui::MessageBoxes> recorder(ui::RecordedMessages*& keep)
{
    ensureApplication();
    auto messages = std::make_unique<ui::RecordedMessages>();
    keep = messages.get();
    return messages;
}

std::unique_ptr<ui::FileChoosers> scripted(ui::ScriptedFileChoosers*& keep)
{
    auto choosers = std::make_unique<ui::ScriptedFileChoosers>();
    keep = choosers.get();
    return choosers;
}

} // namespace

Wizard::Wizard()
    : screens(recorder(recorded), scripted(chooser))
{
    QObject::connect(&screens, &ui::Screens::lastScreenClosed, [this] { ended = true; });
    screens.setMachine({home.path(), "/"});
    // The summary is modal: polled from its own event loop, as a user would read and close it.
    auto* summaryCloser = new QTimer(&screens);
    QObject::connect(summaryCloser, &QTimer::timeout, summaryCloser, [this] {
        ui::Screen* summary = screens.screen(QStringLiteral("Summary"));
        // The visibility and unloaded checks keep a Summary that is already closed from being read
        // and pressed again.
        if (!closeSummaries || !summary || !summary->isVisible() || summary->isUnloaded())
            return;
        summaries.push_back(summary->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText().toStdString());
        press(*summary, "Command1");
    });
    summaryCloser->start(5);
}

Wizard::~Wizard()
{
    // Deferred deletions run before the members are destroyed; HOME is set back only if
    // ownOpenArena changed it, and unset when there was none before.
    settle();
    if (homeChanged_ && hadHome_)
        ::setenv("HOME", oldHome_.c_str(), 1);
    else if (homeChanged_)
        ::unsetenv("HOME");
}

std::string Wizard::installExampleGame()
{
    const fs::path source = fs::path(FL_SOURCE_DIR) / "examples" / "baseq3";
    const fs::path target = fs::path(start.path()) / "baseq3";
    // copy_file below has no overwrite option and throws if walker.cfg is already there, so this
    // runs once per test.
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

std::string Wizard::ownOpenArena(const std::string& model, const std::string& templateText)
{
    // The original HOME is saved only on the first call, so a second call cannot overwrite it with
    // the test's own home.
    if (!homeChanged_) {
        const char* old = std::getenv("HOME");
        hadHome_ = old != nullptr;
        oldHome_ = old ? old : "";
        homeChanged_ = true;
    }
    ::setenv("HOME", start.make("home").c_str(), 1);
    const std::string game = start.make("home/.openarena/baseoa");
    start.make("home/.openarena/baseoa/models/players/" + model);
    start.write("cfgfiles/" + model + ".cfg", templateText);
    writeSettings(game);
    return game;
}

bool Wizard::nameSkin(const std::string& model, const char* skin)
{
    // Sets the model through the state instead of choosing a folder on Dir1.
    screens.state().ModelName = model;
    screens.showMainform();
    control<QLineEdit>("Mainform", "Text1")->setText(skin);
    click("Mainform", "Command1");
    // EXPECT records the failure, and the returned value lets the caller stop at once.
    EXPECT_EQ(open(), QStringList{"Addimage"});
    return open() == QStringList{"Addimage"};
}

void Wizard::installBotTemplates()
{
    fs::copy(fs::path(FL_SOURCE_DIR) / "data" / "aifiles", fs::path(start.path()) / "aifiles",
             fs::copy_options::recursive);
}

void Wizard::installArchiverStub()
{
    // The script writes to $0.part and then renames it to $0.args, so archiverRecord never reads a
    // half-written record: the working folder comes first, then one argument a line.
    const std::string stub = start.write("wzzip", "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > \"$0.part\"\n"
                                                  "mv \"$0.part\" \"$0.args\"\n");
    // owner_all includes execute, which the script needs to run.
    fs::permissions(stub, fs::perms::owner_all);
}

std::vector<std::string> Wizard::archiverRecord()
{
    const std::string record = joinPath(start.path(), "wzzip.args");
    QElapsedTimer clock;
    clock.start();
    // Polls every 10 ms for up to 10000 ms, since the archiver runs in its own process.
    while (!fs::exists(record) && clock.elapsed() < 10000)
        QThread::msleep(10);
    return fs::exists(record) ? readLines(record) : std::vector<std::string>{};
}

void Wizard::whenShown(const char* name, std::function<void(ui::Screen&)> act)
{
    test::whenShown(screens, name, std::move(act));
}

void Wizard::settle()
{
    // DeferredDelete events are sent explicitly, and events posted by those deletions are handled
    // by the second pass.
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
    // Settling after the click lets screens opened or closed by it show in open().
    control<QPushButton>(screenName, button)->click();
    settle();
}

void whenShown(ui::Screens& screens, const char* name, std::function<void(ui::Screen&)> act)
{
    auto* timer = new QTimer(&screens);
    const QString wanted = QString::fromLatin1(name);
    // The timer is stopped and deleted on first sight, so act runs once; capturing screens by
    // reference holds because screens is the timer's parent.
    QObject::connect(timer, &QTimer::timeout, timer, [&screens, timer, wanted, act] {
        ui::Screen* shown = screens.screen(wanted);
        if (!shown || !shown->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        // An exception from act, such as control failing to find a control, becomes a test
        // failure, and closing the screen ends any modal loop waiting on it.
        try {
            act(*shown);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            shown->close();
        }
    });
    timer->start(5);
}

void press(QWidget& screen, const char* button)
{
    child<QPushButton>(screen, button)->click();
}

QColor textColour(const QWidget* label)
{
    // WindowText is the palette role a label draws its text in.
    return label->palette().color(QPalette::WindowText);
}

} // namespace fl::test
