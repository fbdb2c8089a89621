#include "ui/Describe.h"

#include "base/WizardState.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fl::ui {

Describe::Describe(Screens& screens, QCheckBox* addDescription)
    : Screen(screens, kName, QStringLiteral("Skin description"), 4680, 3705)
    , addDescription_(addDescription)
{
    placeLabel(this, "Label1", QStringLiteral("Please enter your skin description"), 60, 60, 4575, 375);
    Text1 = place<QLineEdit>(this, "Text1", 60, 450, 4575, 2355);
    // One line of text in a tall box: it starts at the top, as the user writes from there.
    Text1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* command1 = place<QPushButton>(this, "Command1", 450, 3120, 1275, 405, QStringLiteral("Accept"));
    auto* command2 = place<QPushButton>(this, "Command2", 2670, 3120, 1395, 405, QStringLiteral("Cancel"));
    setDefaultButton(command1);
    setCancelButton(command2);

    connect(command1, &QPushButton::clicked, this, &Describe::accept);
    connect(command2, &QPushButton::clicked, this, &Describe::cancel);
}

void Describe::load()
{
    state().Description.clear();
    Text1->setText(QStringLiteral("Type your description here"));
}

void Describe::accept()
{
    state().Description = Text1->text().toStdString();
    unload();
}

void Describe::cancel()
{
    state().Description.clear();
    addDescription_->setChecked(false);
    unload();
}

} // namespace fl::ui
