/*
 * Implements the message box and file chooser services in two ways each. The Qt versions show a
 * real modal QMessageBox or QFileDialog. RecordedMessages and ScriptedFileChoosers answer in the
 * user's place from queues, and keep what was asked. RecordedMessages::ask goes through warn, so
 * each question is first appended to messages and then gets its choices on that last entry.
 * showFileError sends an fl::Error through whichever MessageBoxes it is given, under one fixed
 * title.
 */
#include "ui/Messages.h"

#include "base/Error.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace fl::ui {

void QtMessageBoxes::warn(QWidget* parent, const QString& text, const QString& title)
{
    // Plain text, so a path or reason holding characters like < or & shows as written and is not
    // taken for markup.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // Paths and reasons can be copied out.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

int QtMessageBoxes::ask(QWidget* parent, const QString& text, const QString& title, const QStringList& choices,
                        int returnChoice)
{
    // With NoButton the box holds only the buttons added below, one per choice in order, so
    // buttons[i] is choice i.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> buttons;
    // Every choice has the same role: the answer comes from which button was clicked, not from the
    // result of exec().
    for (const QString& choice : choices)
        buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
    // Escape and the window's close button mean the last choice, which is Cancel where there is one.
    if (!buttons.empty())
        box.setEscapeButton(buttons.back());
    // Without a default the box would make the first choice Return's.
    if (returnChoice >= 0 && static_cast<std::size_t>(returnChoice) < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[static_cast<std::size_t>(returnChoice)]));
    box.exec();
    // When clickedButton() is not one of the buttons (with no choices, for instance), find reaches
    // the end and -1 is returned. Example: choices {Save, Discard, Cancel} with Discard clicked
    // gives 1.
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? -1 : static_cast<int>(chosen - buttons.begin());
}

int RecordedMessages::ask(QWidget* parent, const QString& text, const QString& title, const QStringList& choices,
                          int returnChoice)
{
    // The question is recorded through warn, so it lands in messages like any warning and runs the
    // modal loop when modal is set; its choices are then written onto that new last entry.
    warn(parent, text, title);
    messages.back().choices = choices;
    messages.back().returnChoice = returnChoice;
    if (answers.empty())
        return -1;
    const int answer = answers.front();
    answers.pop_front();
    // kPressReturn (-2) becomes returnChoice, so with returnChoice 0 it gives 0. Any other queued
    // value is returned as it stands.
    return answer == kPressReturn ? returnChoice : answer;
}

void RecordedMessages::warn(QWidget*, const QString& text, const QString& title)
{
    messages.push_back({title.toStdString(), text.toStdString()});
    // A zero-delay timer quits the nested loop on its first pass. Pending events, such as deferred
    // deletions, get to run as they would under a real modal box, and then control returns.
    if (modal) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

std::string QtFileChoosers::chooseFile(QWidget* parent, const QString& title, const std::string& folder,
                                       const QString& filter)
{
    // decodeName turns the file system bytes of folder into the QString the dialog needs.
    const QString path = QFileDialog::getOpenFileName(parent, title, QFile::decodeName(folder.c_str()), filter);
    // The name's own bytes, whatever their encoding: a name that is no UTF-8 still opens.
    return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
}

std::string ScriptedFileChoosers::chooseFile(QWidget*, const QString& title, const std::string& folder,
                                             const QString& filter)
{
    // Each call is recorded, including calls made after the answers have run out.
    requests.push_back({title.toStdString(), folder, filter.toStdString()});
    if (answers.empty())
        return {};
    std::string answer = answers.front();
    // The front answer is taken first, so answers are given in the order they were queued.
    answers.erase(answers.begin());
    return answer;
}

void showFileError(MessageBoxes& messages, QWidget* parent, const fl::Error& error)
{
    messages.warn(parent, QString::fromStdString(error.what()), QStringLiteral("File error"));
}

} // namespace fl::ui
