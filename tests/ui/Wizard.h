#pragma once

// Drives the real screens on Qt's offscreen platform, with the message boxes recorded and the
// file dialogs answered by the test.

#include "support/TempDir.h"
#include "ui/Messages.h"
#include "ui/Screen.h"
#include "ui/Screens.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fl::test {

// An answer to a recorded question: the choice that Return presses.
inline constexpr int kPressReturn = ui::RecordedMessages::kPressReturn;

// A template for sarge whose every part wears the one texture that sarge's default skins name.
inline constexpr const char* kSargeWholeBody =
    ":hdhead\r\n:upupper\r\n:lolower\r\n#01whole body\r\n\r\n"
    "hd01h_head,models/players/sarge/\r\nup01u_torso,models/players/sarge/\r\n"
    "lo01l_legs,models/players/sarge/\r\n";

// The QApplication of the test program, made on first use.
void ensureApplication();

// A run of the wizard in a fresh start directory.
class Wizard : public ::testing::Test {
protected:
    Wizard();
    ~Wizard() override;

    // Copies the example game folder to start/baseq3 and the walker template to start/cfgfiles;
    // returns the game folder.
    std::string installExampleGame();
    // Writes the settings file naming the game folder.
    void writeSettings(const std::string& baseq3, const std::string& author = "Ann");
    // The user's own OpenArena folder in start/home, HOME pointing there until the test ends, with
    // the model's folder, the template cfgfiles/<model>.cfg and the settings naming the folder.
    // Returns the game folder.
    std::string ownOpenArena(const std::string& model, const std::string& templateText);
    // Names the skin of the model on Mainform and goes on; true when the image screen opened.
    bool nameSkin(const std::string& model, const char* skin);
    // Copies the bot templates of data/aifiles to start/aifiles.
    void installBotTemplates();
    // Puts a stand-in archiver into the start directory (the settings' archiver folder): it
    // writes its working folder and arguments, one a line, to start/wzzip.args.
    void installArchiverStub();
    // The stand-in's record, waited for (up to 10 s); empty when it never ran.
    std::vector<std::string> archiverRecord();
    // Runs the queued hand-overs and discards closed screens.
    void settle();
    // Acts on the screen of that name once it is shown, such as a modal screen that a click
    // opens: queue this before the click. A failure inside act closes the screen.
    void whenShown(const char* name, std::function<void(ui::Screen&)> act);

    ui::Screen* screen(const char* name) const;
    template <typename T>
    T* control(const char* screenName, const char* name) const
    {
        ui::Screen* open = screen(screenName);
        if (!open)
            throw std::runtime_error(std::string("screen not open: ") + screenName);
        T* found = open->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            throw std::runtime_error(std::string("no control ") + name + " on " + screenName);
        return found;
    }
    void click(const char* screenName, const char* button);
    QStringList open() const { return screens.openScreens(); }

    std::vector<ui::RecordedMessages::Message>& messages() { return recorded->messages; }

    TempDir start{true};
    // The user's home folder the screens see: a fresh one, so that no test meets the real one.
    TempDir home;
    ui::RecordedMessages* recorded;
    // Answers the file dialogs: queue paths in chooser->answers.
    ui::ScriptedFileChoosers* chooser;
    ui::Screens screens;
    bool ended = false;
    // The summary at the end of Create is closed at once and its text kept here, unless a test
    // sets this false to act on it itself (whenShown("Summary", ...)).
    bool closeSummaries = true;
    std::vector<std::string> summaries;

private:
    // HOME as it was before ownOpenArena, given back at the end.
    bool homeChanged_ = false;
    bool hadHome_ = false;
    std::string oldHome_;
};

QColor textColour(const QWidget* label);

// Acts on the screen of that name once it is shown (polled from the event loop, so it also
// reaches a modal screen while its caller waits). A failure inside act closes the screen.
void whenShown(ui::Screens& screens, const char* name, std::function<void(ui::Screen&)> act);

// The named control inside a screen; throws when there is none.
template <typename T>
T* child(QWidget& screen, const char* name)
{
    T* found = screen.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no control ") + name + " on " + screen.objectName().toStdString());
    return found;
}

// Clicks a button of a screen.
void press(QWidget& screen, const char* button);

} // namespace fl::test
