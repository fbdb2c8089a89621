#pragma once

#include "app/StartUp.h"
#include "game/Game.h"
#include "game/GameFolders.h"
#include "ui/Messages.h"
#include "wizard/WizardState.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fl::ui {

class Screen;

// The wizard's screens and how they hand over: owns the shared state, the message box service
// and the opened game, opens each screen afresh when it is shown, and tells when the last one has
// closed.
class Screens : public QObject, public FirstScreens {
    Q_OBJECT
public:
    // The file dialogs are Qt's unless a test gives its own.
    explicit Screens(std::unique_ptr<MessageBoxes> messages,
                     std::unique_ptr<FileChoosers> fileChoosers = std::make_unique<QtFileChoosers>());
    ~Screens() override;

    WizardState& state() { return state_; }
    MessageBoxes& messages() { return *messages_; }
    FileChoosers& fileChoosers() { return *fileChoosers_; }
    // Where the installed games are looked for: this machine unless set (tests use a made-up
    // home and root). Throws fl::Error when this machine's home folder is not known.
    const Machine& machine();
    void setMachine(const Machine& machine) { machine_ = machine; }

    // The game at the wizard's game folder (state().Baseq3Path), opened on first ask and kept
    // for the run: the screens read it through this, and keep what they get for as long as they
    // show it. Loose files are looked up as they are asked for, so files the wizard writes there
    // are seen without opening it again. Throws fl::Error when the game cannot be opened.
    std::shared_ptr<const Game> game();
    // The game at folder, such as the one Setup is about to save; opened afresh only when folder
    // is not the one already open.
    std::shared_ptr<const Game> game(const std::string& folder);
    // Opens the game again at the next ask: the wizard has made a PK3 the game would see.
    void renewGame() { game_.reset(); }

    // The first screen of a run.
    void showSetup() override;
    void showMainform() override;

    // Where a screen hands over to.
    enum class Next {
        Setup,
        // Setup in place of a screen whose opening failed and said why: its own opening stays
        // silent.
        SetupAfterError,
        Mainform,
        Addimage,
        Final,
        // No next screen: the run ends once the last screen has closed.
        End,
    };
    // Every hand-over between screens: closes `from`, then shows the next screen. Closing first
    // lets a next screen that cannot open hand over again itself.
    void handOver(Screen& from, Next next);

    // Builds a screen that the caller shows itself, such as a dialog it opens modally
    // (Screen::openModal). It counts as open until it closes.
    template <typename T, typename... Args>
    T* create(Args&&... args)
    {
        auto* screen = new T(*this, std::forward<Args>(args)...);
        adopt(screen);
        return screen;
    }

    // Closes the open screen of that name, if any.
    void close(const QString& name);
    // The open screen of that name, or null.
    Screen* screen(const QString& name) const;
    // The names of the open screens, in the order they opened.
    QStringList openScreens() const;

signals:
    // No screen is open any more: the program ends.
    void lastScreenClosed();

private:
    template <typename T, typename... Args>
    void show(Args&&... args);
    void adopt(Screen* screen);
    void checkLastClosed();

    WizardState state_;
    std::optional<Machine> machine_;
    std::shared_ptr<const Game> game_;
    std::unique_ptr<MessageBoxes> messages_;
    std::unique_ptr<FileChoosers> fileChoosers_;
    std::vector<QPointer<Screen>> open_;
};

} // namespace fl::ui
