#include "ui/Messages.h"

#include "base/Error.h"

#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace fl::ui {

void QtMessageBoxes::warn(QWidget* parent, const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void RecordedMessages::warn(QWidget*, const QString& text, const QString& title)
{
    messages.push_back({title.toStdString(), text.toStdString()});
    if (modal) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

std::string QtFileChoosers::chooseFile(QWidget* parent, const QString& title, const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    // The name's own bytes, whatever their encoding: a name that is no UTF-8 still opens.
    return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
}

std::string ScriptedFileChoosers::chooseFile(QWidget*, const QString& title, const QString& filter)
{
    requests.push_back({title.toStdString(), filter.toStdString()});
    if (answers.empty())
        return {};
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void showFileError(MessageBoxes& messages, QWidget* parent, const fl::Error& error)
{
    messages.warn(parent, QString::fromStdString(error.what()), QStringLiteral("File error"));
}

} // namespace fl::ui
