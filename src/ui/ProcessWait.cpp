#include "ui/ProcessWait.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace fl::ui {

namespace {
constexpr int kPollMilliseconds = 50;
} // namespace

bool waitWithProgress(QWidget* parent, Process& process, const QString& text)
{
    if (!process.running())
        return true;
    // No range: the archiver tells nothing of its progress, so the bar only shows that it works.
    QProgressDialog progress(text, QStringLiteral("Cancel"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("Progress"));
    progress.setWindowTitle(QStringLiteral("Please wait"));
    // Modal at once, so that nothing can be pressed twice while the program runs.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QEventLoop loop;
    bool cancelled = false;
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (progress.wasCanceled())
            cancelled = true;
        if (cancelled || !process.running())
            loop.quit();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    poll.start();
    progress.show();
    loop.exec();
    poll.stop();
    // A program that ended just as Cancel was pressed has its result; it is reported as it is.
    if (cancelled && process.running()) {
        process.stop();
        return false;
    }
    return true;
}

} // namespace fl::ui
