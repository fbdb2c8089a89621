#pragma once

#include "ui/Screen.h"

class QCheckBox;
class QLineEdit;

namespace fl::ui {

// The description dialog, shown modally while the readme is written: its text becomes the
// readme's last line. Cancel leaves the description empty and unchecks "Add extra description"
// on the Finish screen.
class Describe : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Describe";
    Describe(Screens& screens, QCheckBox* addDescription);

protected:
    void load() override;

private:
    void accept();
    void cancel();

    QCheckBox* addDescription_;
    QLineEdit* Text1;
};

} // namespace fl::ui
