/*
 * Keeps the wizard's open screens in open_, each added by create(). adopt() drops a screen when it
 * emits unloaded(); a zero-delay timer then checks whether none is left and, if so, emits
 * lastScreenClosed(). show() brings forward an open screen with the same object name instead of
 * building another. handOver() unloads the current screen before showing the next. The machine and
 * the game are built on first ask and kept for the run.
 */
#include "ui/Screens.h"

#include "ui/Addimage.h"
#include "ui/Final.h"
#include "ui/Mainform.h"
#include "ui/Setup.h"

#include <QTimer>

#include <algorithm>

namespace fl::ui {

Screens::Screens(std::unique_ptr<MessageBoxes> messages, std::unique_ptr<FileChoosers> fileChoosers)
    : messages_(std::move(messages))
    , fileChoosers_(std::move(fileChoosers))
{
}

const Machine& Screens::machine()
{
    // thisMachine() can throw, and then nothing is stored, so the next call tries again.
    if (!machine_)
        machine_ = thisMachine();
    return *machine_;
}

std::shared_ptr<const Game> Screens::game()
{
    return game(state_.Baseq3Path);
}

std::shared_ptr<const Game> Screens::game(const std::string& folder)
{
    // Screens that still hold the old game keep it alive through their shared pointer.
    if (!game_ || game_->folder() != folder)
        game_ = std::make_shared<const Game>(folder, machine());
    return game_;
}

Screens::~Screens()
{
    // Screens still open refer to this object; they go with it.
    for (auto& screen : open_)
        delete screen.data();
}

template <typename T, typename... Args>
void Screens::show(Args&&... args)
{
    // Showing an open screen only brings it to the front, as it does on every desktop.
    if (Screen* already = screen(QString::fromLatin1(T::kName))) {
        already->raise();
        already->activateWindow();
        return;
    }
    create<T>(std::forward<Args>(args)...)->open();
}

void Screens::adopt(Screen* screen)
{
    open_.emplace_back(screen);
    // The raw pointer is captured because the QPointer entries compare equal to it.
    connect(screen, &Screen::unloaded, this, [this, screen] {
        open_.erase(std::remove(open_.begin(), open_.end(), screen), open_.end());
        // A hand-over shows the next screen before or after closing this one; look once the
        // event that closed it is over.
        QTimer::singleShot(0, this, &Screens::checkLastClosed);
    });
}

void Screens::showSetup()
{
    show<Setup>();
}

void Screens::showMainform()
{
    show<Mainform>();
}

void Screens::handOver(Screen& from, Next next)
{
    from.unload();
    switch (next) {
    case Next::Setup:
        show<Setup>();
        break;
    case Next::SetupAfterError:
        // Setup receives true after the Screens reference.
        show<Setup>(true);
        break;
    case Next::Mainform:
        show<Mainform>();
        break;
    case Next::Addimage:
        show<Addimage>();
        break;
    case Next::Final:
        show<Final>();
        break;
    // Nothing is shown; the check scheduled by the unload above ends the run if no screen is left.
    case Next::End:
        break;
    }
}

void Screens::close(const QString& name)
{
    if (Screen* open = screen(name))
        open->unload();
}

Screen* Screens::screen(const QString& name) const
{
    for (const auto& screen : open_) {
        // Skips deleted screens and screens that have unloaded but not yet been removed.
        if (screen && !screen->isUnloaded() && screen->objectName() == name)
            return screen;
    }
    return nullptr;
}

QStringList Screens::openScreens() const
{
    QStringList names;
    for (const auto& screen : open_) {
        if (screen && !screen->isUnloaded())
            names.append(screen->objectName());
    }
    return names;
}

void Screens::checkLastClosed()
{
    if (openScreens().isEmpty())
        emit lastScreenClosed();
}

} // namespace fl::ui
