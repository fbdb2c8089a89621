#pragma once

#include "ui/Screen.h"

#include <array>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace fl::ui {

// The bot screen, shown modally by the Finish screen's Create: the bot's gender and seven
// characteristics. Accept writes the bot files (Outcome::Accepted); Cancel makes no bot
// (Outcome::Rejected); a failed write is shown and ends it (Outcome::Failed).
class Bot : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "bot";
    // Where every slider opens: the middle.
    static constexpr int kOpeningPosition = 5;
    explicit Bot(Screens& screens);

private:
    void accept();

    QLabel* attackSkill_;
    std::array<QSlider*, 7> sliders_;
    QRadioButton* male_;
    QRadioButton* female_;
    QRadioButton* it_;
};

} // namespace fl::ui
