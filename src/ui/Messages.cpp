#include "ui/Messages.h"

#include "base/Error.h"

#include <QEventLoop>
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

void showFileError(MessageBoxes& messages, QWidget* parent, const fl::Error& error)
{
    messages.warn(parent, QString::fromStdString(error.what()), QStringLiteral("File error"));
}

} // namespace fl::ui
