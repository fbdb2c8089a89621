#pragma once

#include "ui/Screen.h"
#include "ui/SkinPreviewPanel.h"

#include "finish/Summary.h"

#include "finish/Packaging.h"

#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace fl {
class Game;
class GameFileSystem;
} // namespace fl

namespace fl::ui {

// The Finish screen: the skin's icon and the finishing choices, carried out by Create.
class Final : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Final";
    explicit Final(Screens& screens);
    ~Final() override;

protected:
    void load() override;

private:
    // How the controls follow a window made larger than designed.
    void stretchControls();
    // The picked icon's size and what the game makes of it, as soon as it is picked.
    void showIconFindings();
    // The picked icon as a picture, at the size the menus draw it.
    void showIconPicture();
    void createBotClicked();
    void otherFolderClicked();
    void back();
    void create();
    // The icon, the team variants, the bot, the readme, the check and the archive, in that order;
    // false when one of them failed and was shown, or the user went back to mend the skin.
    bool finishSkin();
    // Writes scripts/<skin>.shader when the box asks for it; false when that failed (shown).
    bool keepModelEffects();
    // Checks the skin as the game will load it: errors are listed and the user goes back or on;
    // warnings are kept for the summary. False to go back.
    bool checkBeforePacking();
    void showSummary();
    // The archive steps for a new archive or for the one the user picks.
    bool packageSkin(bool addToExisting);
    // Starts the archiver and waits for it; false when it failed (shown) or was cancelled.
    bool runArchiver(ArchiveMode mode);

    // The game's files for the icon check, or why they cannot be read.
    std::shared_ptr<const Game> opened_;   // the navigator's, kept while the screen shows it
    const GameFileSystem* game_ = nullptr; // its files; null when the game cannot be read
    std::string gameError_;

    QLabel* prompt_;
    QLabel* iconFindings_;
    QLabel* iconPicture_;
    FileList* iconList_;
    QRadioButton* createPk3_;
    QRadioButton* addToPk3_;
    QRadioButton* noPk3_;
    QCheckBox* createBot_;
    QCheckBox* writeReadme_;
    QCheckBox* anotherSkin_;
    QCheckBox* addDescription_;
    QCheckBox* teamColours_;
    QCheckBox* keepEffects_;
    // What Create made, for its summary.
    FinishedSkin finished_;

    // The preview of the finished skin, with its team switch and the icon rendered from it.
    SkinPreviewPanel* preview_ = nullptr;
    // Writes the icon rendered from the preview under a free name and selects it.
    void iconFromPreviewClicked();
};

} // namespace fl::ui
