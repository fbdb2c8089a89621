/*
 * Shows the summary lines for a finished skin as read-only text, with buttons that open the game
 * folder and start the game with the skin's PK3. openFolder is a public function object set here
 * to the desktop's opener, so it can be replaced before a click. load() enables the try button
 * only when a game client is known and the PK3 path is not empty. Even then, tryInGame first asks
 * tryInGameRefusal.
 */
#include "ui/Summary.h"

#include "base/Error.h"

#include <QDesktopServices>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace fl::ui {

Summary::Summary(Screens& screens, FinishedSkin finished, std::optional<PlayableGame> game)
    : Screen(screens, kName, QStringLiteral("Your skin is ready"), 8250, 5400)
    , finished_(std::move(finished))
    , game_(std::move(game))
{
    // Returns openUrl's result. decodeName turns the stored byte path into a QString in the local
    // file-name encoding.
    openFolder = [](const std::string& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(folder.c_str())));
    };
    text_ = place<QPlainTextEdit>(this, "Text1", 120, 120, 8010, 4440);
    text_->setReadOnly(true);
    // Long lines (paths, the checker's findings) wrap rather than hide behind a scrollbar.
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* openFolderButton =
        place<QPushButton>(this, "OpenFolder", 120, 4770, 2200, 435, QStringLiteral("Open the game folder"));
    tryGame_ = place<QPushButton>(this, "TryGame", 2460, 4770, 2200, 435, QStringLiteral("Try it in the game"));
    auto* close = place<QPushButton>(this, "Command1", 6810, 4770, 1320, 435, QStringLiteral("Close"));
    setDefaultButton(close);
    setCancelButton(close);
    // A larger window goes to the text.
    stretch("Text1", {0, 0, 1, 1});
    // These two buttons keep their size and move down with the bottom edge.
    stretch({"OpenFolder", "TryGame"}, {0, 1, 0, 0});
    stretch("Command1", {1, 1, 0, 0});

    connect(openFolderButton, &QPushButton::clicked, this, &Summary::openGameFolder);
    connect(tryGame_, &QPushButton::clicked, this, &Summary::tryInGame);
    connect(close, &QPushButton::clicked, this, [this] { closeWith(Outcome::Accepted); });
}

void Summary::load()
{
    QString text;
    for (const auto& line : finishSummaryLines(state(), finished_))
        text += QString::fromStdString(line) + QLatin1Char('\n');
    text_->setPlainText(text);
    // Trying needs the game's client and an archive to load.
    tryGame_->setEnabled(game_.has_value() && !finished_.pk3.empty());
    if (game_)
        tryGame_->setToolTip(QStringLiteral("Starts ") + QString::fromStdString(game_->name)
                             + QStringLiteral(" with only this skin's PK3, in a home folder of its own"));
    else
        tryGame_->setToolTip(QStringLiteral("No game client of this game folder is installed"));
}

void Summary::openGameFolder()
{
    // The folder opened is the one saved by the setup screen, not a folder of the finished skin.
    const std::string& folder = state().Baseq3Path;
    if (openFolder(folder))
        return;
    // Without a file manager the desktop only tells standard error; the path can be copied here.
    messages().warn(this,
                    QStringLiteral("No file manager could be started to show the folder. The game folder is:\n\n")
                        + QFile::decodeName(folder.c_str()),
                    QStringLiteral("Open the game folder"));
}

void Summary::tryInGame()
{
    // A non-empty refusal is shown as a warning, and the game is not started.
    if (const std::string refusal = tryInGameRefusal(state()); !refusal.empty()) {
        messages().warn(this, QString::fromStdString(refusal), QStringLiteral("Try it in the game"));
        return;
    }
    // guarded shows any fl::Error raised while launching.
    guarded([&] { fl::tryInGame(*game_, finished_.pk3, state(), finished_.withBot); });
}

} // namespace fl::ui
