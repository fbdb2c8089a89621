#include "ui/Bot.h"

#include "ui/Screens.h"

#include "check/Check.h"
#include "game/GameFileSystem.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QRadioButton>
#include <QSlider>

namespace fl::ui {

namespace {

// The rows of the screen, in the order the bot files take the values. The captions are the
// program's own, old spellings ("Reation", "Tendancy") included: users and tests know them so.
struct Row {
    const char* label;
    const char* caption;
    int labelWidth;
    const char* slider;
    int divisor;
};

constexpr Row kRows[] = {
    {"attackskill", "Attack Skill", 945, "Slider1", 10}, {"Label3", "Aiming skill", 1065, "Slider2", 10},
    {"Label2", "Aiming accuracy", 1365, "Slider3", 10},  {"Label4", "Reation time", 1035, "Slider4", 2},
    {"Label5", "Tendancy to jump", 1365, "Slider5", 10}, {"Label6", "Aggressiveness", 1275, "Slider6", 10},
    {"Label7", "Alertness", 915, "Slider7", 10},
};

} // namespace

Bot::Bot(Screens& screens)
    // The caption's trailing blank is the program's own; screen tests look for it.
    : Screen(screens, kName, QStringLiteral("Bot creation "), 6255, 4140)
{
    // The run of blanks places "High" over the right end of the sliders, as designed.
    placeLabel(this, "Label1", QStringLiteral("Low                                  High"), 1800, 90, 2265, 255);
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        const Row& row = kRows[i];
        const int top = 450 * static_cast<int>(i);
        QLabel* label =
            placeLabel(this, row.label, QString::fromLatin1(row.caption), 420, 480 + top, row.labelWidth, 255);
        if (i == 0)
            attackSkill_ = label;
        sliders_[i] = makeSlider(this, row.slider);
        placeInTwips(sliders_[i], 1860, 450 + top, 2115, 315);
        sliders_[i]->setValue(kOpeningPosition);
    }
    auto* frame1 = place<QGroupBox>(this, "Frame1", 4320, 60, 1635, 1455, QStringLiteral("Sex"));
    male_ = place<QRadioButton>(frame1, "Option1", 150, 300, 1185, 345, QStringLiteral("Male"));
    female_ = place<QRadioButton>(frame1, "Option2", 150, 600, 1425, 405, QStringLiteral("Female"));
    it_ = place<QRadioButton>(frame1, "Option3", 150, 1020, 1125, 255, QStringLiteral("It"));
    male_->setChecked(true);
    // The bot's name, under the sliders: it names the bot in the game and its files.
    placeLabel(this, "Label8", QStringLiteral("Bot name"), 420, 3660, 1365, 255);
    name_ = place<QLineEdit>(this, "Text1", 1860, 3630, 2115, 315);
    name_->setMaxLength(44);
    auto* command2 = place<QPushButton>(this, "Command2", 4560, 2190, 1215, 435, QStringLiteral("Cancel"));
    auto* command1 = place<QPushButton>(this, "Command1", 4560, 2820, 1215, 405, QStringLiteral("Accept"));

    connect(command1, &QPushButton::clicked, this, &Bot::accept);
    connect(command2, &QPushButton::clicked, this, [this] { closeWith(Outcome::Rejected); });
}

void Bot::load()
{
    name_->setText(QString::fromStdString(botName(state())));
}

bool Bot::refuseName(const std::string& name)
{
    std::vector<Finding> findings;
    const WizardState& s = state();
    // A game that cannot be read leaves only the name's own rules to check.
    try {
        findings = checkBotName(&screens().game()->files(), s.ModelName, s.SkinName, name);
    } catch (const fl::Error&) {
        findings = checkBotName(nullptr, s.ModelName, s.SkinName, name);
    }
    if (findings.empty())
        return false;
    QStringList lines;
    QStringList fixes;
    for (const Finding& finding : findings) {
        QString rule = QString::fromStdString(finding.rule);
        QString fix = QString::fromStdString(finding.fix);
        rule[0] = rule[0].toUpper();
        fix[0] = fix[0].toUpper();
        lines << rule + QStringLiteral(" (") + QString::fromStdString(finding.file) + QStringLiteral(").");
        if (!fixes.contains(fix + QLatin1Char('.')))
            fixes << fix + QLatin1Char('.');
    }
    messages().warn(this, lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + fixes.join(QLatin1Char('\n')),
                    QStringLiteral("Invalid bot name"));
    return true;
}

void Bot::accept()
{
    BotChoices choices;
    choices.name = name_->text().toStdString();
    if (refuseName(choices.name))
        return;

    if (male_->isChecked())
        choices.genderWord = "male";
    else if (female_->isChecked())
        choices.genderWord = "female";
    else if (it_->isChecked())
        choices.genderWord = "it";

    for (std::size_t i = 0; i < choices.values.size(); ++i)
        choices.values[i] = FormatBotValue(sliders_[i]->value(), kRows[i].divisor);
    // The attack skill's label shows its value until the screen closes.
    attackSkill_->setText(QString::fromStdString(choices.values[0]));
    choices_ = std::move(choices);
    closeWith(Outcome::Accepted);
}

} // namespace fl::ui
