#pragma once

// The message box service: every warning of the wizard goes through it, so that tests can record
// what a real user would see.

#include <QString>
#include <QStringList>

#include <deque>
#include <string>
#include <vector>

class QWidget;

namespace fl {
class Error;
}

namespace fl::ui {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A modal box with the text (selectable, for the paths it names), an OK button, the
    // exclamation icon and the title.
    virtual void warn(QWidget* parent, const QString& text, const QString& title) = 0;
    // A modal question with one button per choice, in order, the question icon and the title;
    // returns the index of the choice, or -1 when the box was closed without one. Return presses
    // the choice returnChoice; Escape closes the box.
    virtual int ask(QWidget* parent, const QString& text, const QString& title, const QStringList& choices,
                    int returnChoice) = 0;
};

// The real one.
class QtMessageBoxes : public MessageBoxes {
public:
    void warn(QWidget* parent, const QString& text, const QString& title) override;
    int ask(QWidget* parent, const QString& text, const QString& title, const QStringList& choices,
            int returnChoice) override;
};

// Keeps every message instead of showing it.
class RecordedMessages : public MessageBoxes {
public:
    struct Message {
        std::string title;
        std::string text;
        // For a question: its choices, and the one Return presses.
        QStringList choices = {};
        int returnChoice = -1;
        bool operator==(const Message& other) const { return title == other.title && text == other.text; }
    };

    void warn(QWidget* parent, const QString& text, const QString& title) override;
    // Records the question like a message and gives the next of answers (-1 when none is left;
    // kPressReturn gives the choice that Return presses).
    int ask(QWidget* parent, const QString& text, const QString& title, const QStringList& choices,
            int returnChoice) override;

    static constexpr int kPressReturn = -2;
    std::vector<Message> messages;
    std::deque<int> answers;
    // Runs an event loop inside each message, as a real modal box does (closed screens may then
    // be discarded while the message shows).
    bool modal = false;
};

// The file dialog service: asks for one existing file, so that tests can answer in the user's
// place, as they do for the message boxes.
class FileChoosers {
public:
    virtual ~FileChoosers() = default;
    // The chosen file's path as the file system's bytes, or empty text when the user cancelled.
    // The dialog opens in folder; filter is a file dialog filter such as "Images (*.tga *.jpg)".
    virtual std::string chooseFile(QWidget* parent, const QString& title, const std::string& folder,
                                   const QString& filter) = 0;
};

// The real one: Qt's file dialog.
class QtFileChoosers : public FileChoosers {
public:
    std::string chooseFile(QWidget* parent, const QString& title, const std::string& folder,
                           const QString& filter) override;
};

// Gives the answers queued in `answers`, first first (empty text, a cancel, once they run out),
// and keeps what each dialog asked.
class ScriptedFileChoosers : public FileChoosers {
public:
    struct Request {
        std::string title;
        std::string folder;
        std::string filter;
    };

    std::string chooseFile(QWidget* parent, const QString& title, const std::string& folder,
                           const QString& filter) override;

    std::vector<std::string> answers;
    std::vector<Request> requests;
};

// The "File error" box: what failed, the path and the reason (or a refusal's own text).
void showFileError(MessageBoxes& messages, QWidget* parent, const fl::Error& error);

} // namespace fl::ui
