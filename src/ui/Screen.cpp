/*
 * Builds each wizard screen as a fixed-size top-level widget whose size comes from twips, and lets
 * chosen controls follow the window when it grows. stretch() records a control's geometry at that
 * moment; resizeEvent() then moves the control's edges by shares of how much its parent has grown.
 * The parent is either the screen itself or an earlier stretched frame. open() and openModal() run
 * load() and then show the screen, but first check through a QPointer that load() has not already
 * closed or deleted it. unload() and closeEvent() set unloaded_ and emit unloaded() only once;
 * Screens and the modal event loop listen for that signal.
 */
#include "ui/Screen.h"

#include "ui/Screens.h"

#include "base/Error.h"
#include "skins/Originals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>

#include <cmath>

namespace fl::ui {

QFont screenFont()
{
    // The condensed face keeps the widest captions (the option buttons of the Finish screen)
    // inside their boxes at 96 DPI.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    // The same font is set on every screen in the constructor as well as application-wide by
    // applyLook().
    font.setPointSizeF(7.5);
    return font;
}

void applyLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(screenFont());
}

QLabel* placeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    QLabel* label = makeLabel(parent, name, caption);
    placeInTwips(label, left, top, width, height);
    return label;
}

Screen::Screen(Screens& screens, const char* name, const QString& caption, int widthTwips, int heightTwips)
    : screens_(screens)
{
    setObjectName(name);
    // The close box therefore deletes the screen through Qt; unload() hides instead of closing, so
    // it schedules the deletion itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFont(screenFont());
    // Each direction uses the widget's own logical DPI. The size stays fixed until the first
    // stretch() call.
    designSize_ = QSize(twipsToPixels(widthTwips, logicalDpiX()), twipsToPixels(heightTwips, logicalDpiY()));
    setFixedSize(designSize_);
}

void Screen::setDesignSize(const QSize& size)
{
    designSize_ = size;
    // Without stretched controls the size stays fixed. Otherwise only the minimum rises, so the
    // window may still grow past the new design.
    if (stretched_.empty()) {
        setFixedSize(size);
        return;
    }
    setMinimumSize(size);
    resize(size);
}

void Screen::stretch(QWidget* control, Stretch how)
{
    // The first stretched control lifts the fixed size: the design size becomes the minimum and
    // the maximum becomes unlimited.
    if (stretched_.empty()) {
        setMinimumSize(designSize_);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // The geometry is captured now, so stretch() must be called while the control still has its
    // design geometry.
    stretched_.push_back({control, control->geometry(), how});
}

void Screen::stretch(const char* name, Stretch how)
{
    QWidget* control = findChild<QWidget*>(QString::fromLatin1(name));
    // In a build without assertions, a name that matches no child is silently skipped.
    Q_ASSERT(control);
    if (control)
        stretch(control, how);
}

void Screen::stretch(std::initializer_list<const char*> names, Stretch how)
{
    for (const char* name : names)
        stretch(name, how);
}

QSize Screen::extraOf(const QWidget* parent) const
{
    // Any other parent gives zero extra, so a control inside an unstretched container stays put. A
    // frame's size is only current if the frame was laid out before this control.
    if (parent == this)
        return size() - designSize_;
    for (const Stretched& s : stretched_) {
        if (s.control == parent)
            return parent->size() - s.design.size();
    }
    return {0, 0};
}

void Screen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rounds to the nearest pixel, halves away from zero. For example, 101 extra pixels at a share
    // of 0.5 gives 51.
    const auto share = [](int extra, double part) { return static_cast<int>(std::lround(extra * part)); };
    for (const Stretched& s : stretched_) {
        // The QPointer is null once the control has been deleted.
        if (!s.control)
            continue;
        const QSize extra = extraOf(s.control->parentWidget());
        // Edges are moved rather than sizes, so that controls that met at the design size still meet.
        const int left = s.design.left() + share(extra.width(), s.how.moveX);
        const int top = s.design.top() + share(extra.height(), s.how.moveY);
        // For example, a control with left 10, width 100, moveX 0 and growX 1, given 40 extra
        // pixels, gets left 10 and right 150, so its width is 140.
        const int right = s.design.left() + s.design.width() + share(extra.width(), s.how.moveX + s.how.growX);
        const int bottom = s.design.top() + s.design.height() + share(extra.height(), s.how.moveY + s.how.growY);
        s.control->setGeometry(left, top, right - left, bottom - top);
    }
}

WizardState& Screen::state()
{
    return screens_.state();
}

const WizardState& Screen::state() const
{
    return screens_.state();
}

MessageBoxes& Screen::messages()
{
    return screens_.messages();
}

FileChoosers& Screen::fileChoosers()
{
    return screens_.fileChoosers();
}

std::string Screen::importImageFromAnywhere(const std::string& folder, const QString& filter)
{
    // The dialog opens where the skin's images are; the start directory holds none.
    const std::string source =
        fileChoosers().chooseFile(this, QStringLiteral("Copy an image into the model folder"), folder, filter);
    if (source.empty())
        return {};
    // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is taken
    // as the name.
    const std::string name = source.substr(source.find_last_of('/') + 1);
    if (const auto refusal = imageNameRefusal(name)) {
        messages().warn(this,
                        QStringLiteral("The game cannot read the image file name ") + qstr(name)
                            + QStringLiteral(" in a .skin file: ") + qstr(*refusal)
                            + QStringLiteral(". Rename the image, then copy it again."),
                        QStringLiteral("Invalid file name"));
        return {};
    }
    std::string imported;
    // An fl::Error from the copy has already been shown by guarded(); the caller only sees the
    // empty name.
    if (!guarded([&] { imported = importImage(source, folder); }))
        return {};
    return imported;
}

void Screen::open()
{
    // A load() that closes the screen may let it be deleted before it returns: a message box runs
    // an event loop, which discards closed screens.
    const QPointer<Screen> alive(this);
    load();
    // Skips showing when load() closed the screen or let it be deleted.
    if (alive && !unloaded_)
        show();
}

Outcome Screen::openModal()
{
    setWindowModality(Qt::ApplicationModal);
    modal_ = true;
    const QPointer<Screen> alive(this);
    // Taken while the screen closes: should the screens go away meanwhile, it is still known.
    Outcome outcome = Outcome::Closed;
    // When load() closes the screen at once, this catches the outcome before the event loop is
    // ever entered.
    const auto taken = connect(this, &Screen::unloaded, this, [&] { outcome = outcome_; });
    load();
    if (alive && !unloaded_) {
        // Blocks here until the screen unloads, or is deleted through its close box.
        QEventLoop loop;
        connect(this, &Screen::unloaded, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        show();
        loop.exec();
    }
    if (alive) {
        // The lambda refers to a local variable that is about to go out of scope. The deletion is
        // deferred so that the caller can still read the screen.
        disconnect(taken);
        deleteLater();
    }
    return outcome;
}

void Screen::unload()
{
    if (unloaded_)
        return;
    // Set before hide() and the signal, so that a nested unload() from a handler returns at once.
    unloaded_ = true;
    hide();
    emit unloaded();
    // A modal run discards the screen itself once it has returned the outcome.
    if (!modal_)
        deleteLater();
}

void Screen::setDefaultButton(QPushButton* button)
{
    default_ = button;
    // This only gives the button the default look; keyPressEvent() does the clicking.
    button->setDefault(true);
}

void Screen::setCancelButton(QPushButton* button)
{
    cancel_ = button;
}

void Screen::showError(const fl::Error& error)
{
    showFileError(messages(), this, error);
}

void Screen::closeAfterError(const fl::Error& error)
{
    showError(error);
    closeWith(Outcome::Failed);
}

void Screen::closeWith(Outcome outcome)
{
    // After the screen has unloaded, the first outcome stands.
    if (unloaded_)
        return;
    outcome_ = outcome;
    unload();
}

void Screen::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button takes Enter itself, as on every desktop.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
            focused->click();
            return;
        }
        // A disabled default button lets Enter fall through to QWidget.
        if (default_ && default_->isEnabled()) {
            default_->click();
            return;
        }
    } else if (key == Qt::Key_Escape && cancel_ && cancel_->isEnabled()) {
        cancel_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Screen::closeEvent(QCloseEvent* event)
{
    // outcome_ is left as it was, Closed unless closeWith() set it. WA_DeleteOnClose then deletes
    // the screen.
    event->accept();
    if (!unloaded_) {
        unloaded_ = true;
        emit unloaded();
    }
}

} // namespace fl::ui
