#pragma once

#include "ui/Screen.h"

#include "bots/BotFiles.h"

#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace fl::ui {

// The bot screen, shown modally by the Finish screen's Create: the bot's gender, seven
// characteristics and name (the skin's name unless the user gives another). Accept refuses a name
// the game cannot carry or that another bot has, and closes with the choices made
// (Outcome::Accepted), which the Finish screen makes the bot from; Cancel makes no bot
// (Outcome::Rejected). The screen writes nothing.
class Bot : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "bot";
    // Where every slider opens: the middle.
    static constexpr int kOpeningPosition = 5;
    explicit Bot(Screens& screens);

    // What Accept took: the name, the gender and the seven value texts.
    const BotChoices& choices() const { return choices_; }

protected:
    void load() override;

private:
    void accept();
    // Says why the bot cannot have the typed name; false when it can.
    bool refuseName(const std::string& name);

    QLabel* attackSkill_;
    std::array<QSlider*, 7> sliders_;
    QRadioButton* male_;
    QRadioButton* female_;
    QRadioButton* it_;
    QLineEdit* name_;
    BotChoices choices_;
};

} // namespace fl::ui
