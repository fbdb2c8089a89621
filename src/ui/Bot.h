#pragma once

#include "ui/Screen.h"

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace fl::ui {

// The bot screen, shown modally by the Finish screen's Create: the bot's gender, seven
// characteristics and name (the skin's name unless the user gives another). Accept refuses a name
// the game cannot carry or that another bot has, and writes the bot files (Outcome::Accepted);
// Cancel makes no bot (Outcome::Rejected); a failed write is shown and ends it (Outcome::Failed).
class Bot : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "bot";
    // Where every slider opens: the middle.
    static constexpr int kOpeningPosition = 5;
    explicit Bot(Screens& screens);

    // The bot files that Accept found there and left as they were, relative to the game folder.
    const std::vector<std::string>& keptFiles() const { return keptFiles_; }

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
    std::vector<std::string> keptFiles_;
};

} // namespace fl::ui
