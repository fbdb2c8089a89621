#pragma once

#include "base/Error.h"
#include "ui/Controls.h"
#include "ui/Messages.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QPushButton;

namespace fl {
struct WizardState;
}

namespace fl::ui {

class Screens;

// The font every screen uses: chosen so that no caption of any screen is clipped at 96 DPI.
QFont screenFont();
// The look of the whole program: one style and font on every desktop, so that the screens, laid
// out in twips, give the same picture everywhere.
void applyLook();

// How a screen opened modally ended.
enum class Outcome {
    Accepted, // its accepting button (Accept, Confirm)
    Rejected, // its Cancel button
    Closed,   // the window's close box, without an answer
    Failed,   // a failure that it has shown (closeAfterError)
};

// How a control follows its screen when the window is made larger than designed: the shares of
// the extra width and height by which it moves (moveX, moveY) and grows (growX, growY). A control
// inside a frame follows the frame's growth instead.
struct Stretch {
    double moveX = 0;
    double moveY = 0;
    double growX = 0;
    double growY = 0;
};

// A screen of the wizard: caption and client size as designed, controls placed in twips.
// Closing discards it; showing it again builds a new one, whose load() runs again. A screen
// whose controls stretch can be made larger than designed, never smaller; the others keep their
// size.
class Screen : public QWidget {
    Q_OBJECT
public:
    Screen(Screens& screens, const char* name, const QString& caption, int widthTwips, int heightTwips);

    // Runs load() and shows the screen, unless load() already closed it.
    void open();
    // The same, modal: returns how the screen ended once it has closed. The screen is discarded
    // only after the caller's next return to the event loop, so that its getters can still be
    // read for what was chosen.
    Outcome openModal();
    // Closes and discards the screen (the window's close box does the same).
    void unload();
    bool isUnloaded() const { return unloaded_; }

signals:
    void unloaded();

protected:
    virtual void load() {}

    Screens& screens() { return screens_; }
    WizardState& state();
    const WizardState& state() const;
    MessageBoxes& messages();
    FileChoosers& fileChoosers();

    // The client size in pixels, for a screen that holds more than its design (the preview).
    void setDesignSize(const QSize& size);
    QSize designSize() const { return designSize_; }
    // Lets the window grow; the named control (a child at any depth) follows it as told. Controls
    // are laid out in the order given: a frame before the controls inside it.
    void stretch(const char* name, Stretch how);
    void stretch(QWidget* control, Stretch how);
    // The same for several controls.
    void stretch(std::initializer_list<const char*> names, Stretch how);

    // Enter clicks the default button, Escape the cancel button.
    void setDefaultButton(QPushButton* button);
    void setCancelButton(QPushButton* button);

    // Asks for an image file in any folder (a file dialog opening in folder, showing filter) and
    // copies it into folder under its own name, never replacing a file. Gives the name, or empty
    // text when the user cancelled or the file was refused; a refusal has been shown, saying why.
    std::string importImageFromAnywhere(const std::string& folder, const QString& filter);

    // The standard "File error" message.
    void showError(const fl::Error& error);
    // Shows the error and closes the screen; a caller waiting in openModal() learns of it.
    void closeAfterError(const fl::Error& error);
    // Closes the screen with the answer a caller waiting in openModal() receives.
    void closeWith(Outcome outcome);
    // Runs work; a thrown fl::Error becomes the "File error" message. True when it succeeded.
    template <typename Work>
    bool guarded(Work&& work)
    {
        try {
            std::forward<Work>(work)();
            return true;
        } catch (const fl::Error& error) {
            showError(error);
            return false;
        }
    }

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Stretched {
        QPointer<QWidget> control;
        QRect design;
        Stretch how;
    };
    // How much larger than designed the control's parent is now.
    QSize extraOf(const QWidget* parent) const;

    Screens& screens_;
    QSize designSize_;
    std::vector<Stretched> stretched_;
    QPushButton* default_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool unloaded_ = false;
    bool modal_ = false;
    Outcome outcome_ = Outcome::Closed;
};

// Creates a control of the given kind inside parent, names it and places it in twips.
template <typename Control, typename... Args>
Control* place(QWidget* parent, const char* name, int left, int top, int width, int height, Args&&... args)
{
    auto* control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    placeInTwips(control, left, top, width, height);
    return control;
}

// A word-wrapping label, named and placed in twips.
QLabel* placeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height);

} // namespace fl::ui
