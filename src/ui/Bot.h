#pragma once

#include "ui/Screen.h"

#include <array>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace fl::ui {

// The bot screen, shown modally by the Finish screen's Create: the bot's gender and seven
// characteristics. Accept writes the bot files; Cancel unchecks "Create a bot" on the Finish
// screen.
class bot : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "bot";
    // Where every slider opens: the middle.
    static constexpr int kOpeningPosition = 5;
    bot(Screens& screens, QCheckBox* createBot);

private:
    void accept();
    void cancel();

    QCheckBox* createBot_;
    QLabel* attackskill;
    std::array<QSlider*, 7> sliders_;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
};

} // namespace fl::ui
