#pragma once

#include "ui/Screen.h"

#include "finish/Summary.h"
#include "finish/TryInGame.h"

#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace fl::ui {

// Shown modally at the end of Create: what was made, the checker's warnings and how to use the
// skin, with buttons that open the game folder and try the skin in the game.
class Summary : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Summary";
    Summary(Screens& screens, FinishedSkin finished, std::optional<PlayableGame> game);

    // Opens a folder in the desktop's file manager; false when none could be started.
    std::function<bool(const std::string& folder)> openFolder;

protected:
    void load() override;

private:
    void openGameFolder();
    void tryInGame();

    FinishedSkin finished_;
    std::optional<PlayableGame> game_;
    QPlainTextEdit* text_;
    QPushButton* tryGame_;
};

} // namespace fl::ui
