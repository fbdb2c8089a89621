#pragma once

#include "ui/Screen.h"

#include "finish/Packaging.h"

class QCheckBox;
class QLabel;
class QRadioButton;

namespace fl::ui {

// The Finish screen: the skin's icon and the finishing choices, carried out by Create.
class Final : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Final";
    explicit Final(Screens& screens);

protected:
    void load() override;

private:
    void createBotClicked();
    void otherFolderClicked();
    void back();
    void create();
    // The icon, the bot, the readme and the archive, in that order; false when one of them
    // failed and was shown.
    bool finishSkin();
    // The archive steps for a new archive or for the one the user picks.
    bool packageSkin(bool addToExisting);
    // Starts the archiver and waits for it; false when it failed (shown) or was cancelled.
    bool runArchiver(ArchiveMode mode);

    QLabel* prompt_;
    FileList* iconList_;
    QRadioButton* createPk3_;
    QRadioButton* addToPk3_;
    QRadioButton* noPk3_;
    QCheckBox* createBot_;
    QCheckBox* writeReadme_;
    QCheckBox* anotherSkin_;
    QCheckBox* addDescription_;
};

} // namespace fl::ui
