#pragma once

#include "ui/Screen.h"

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

    // 1 when the opening loaded the settings file: Cancel then returns to model selection.
    int cfgExists = 0;
    bool quiet_ = false;

    DriveList* Drive1;
    DirList* Dir1;
    DriveList* Drive2;
    DirList* Dir2;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
};

} // namespace fl::ui
