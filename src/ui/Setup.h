#pragma once

#include "game/GameFolders.h"
#include "ui/Screen.h"

#include <vector>

class QLineEdit;

namespace fl::ui {

// The game folder, the archiver's folder and the author's details, kept in the settings file.
class Setup : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Setup";
    // quiet: the opening shows no error of its own (one was shown already).
    explicit Setup(Screens& screens, bool quiet = false);

protected:
    void load() override;

private:
    void ok();
    void cancel();
    void driveChanged(DriveList* drive, DirList* dir);
    // Offers the installed games' folders in the game folder's drive list.
    void addInstalledGames();
    // On a first run the game folder list opens at the first installed game.
    void openFirstGame();
    // After the refusal of a folder without models: where the installed games are offered.
    QString gameChoiceHint() const;

    // 1 when the opening loaded the settings file: Cancel then returns to model selection.
    int cfgExists_ = 0;
    bool quiet_ = false;
    // The games this machine has installed, as offered in the drive list.
    std::vector<GameFolders> games_;

    DriveList* gameDrive_;
    DirList* gameFolder_;
    DriveList* archiverDrive_;
    DirList* archiverFolder_;
    QLineEdit* authorName_;
    QLineEdit* authorEmail_;
    QLineEdit* authorWeb_;
};

} // namespace fl::ui
