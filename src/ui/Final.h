#pragma once

#include "ui/Screen.h"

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
    void back();
    void create();
    // Steps 3 to 7 of Create; false when one of them failed and was shown.
    bool finishSkin();
    // The archive steps for a new archive or for the one the user picks.
    bool packageSkin(bool addToExisting);

    QLabel* Label1;
    FileList* File1;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QCheckBox* Check4;
};

} // namespace fl::ui
