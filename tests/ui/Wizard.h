#pragma once

// Drives the real screens on Qt's offscreen platform, with the message boxes recorded.

#include "support/TempDir.h"
#include "ui/Messages.h"
#include "ui/Screen.h"
#include "ui/Screens.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fl::test {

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
    // Runs the queued hand-overs and discards closed screens.
    void settle();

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
    ui::RecordedMessages* recorded;
    ui::Screens screens;
    bool ended = false;
};

QColor textColour(const QWidget* label);

} // namespace fl::test
