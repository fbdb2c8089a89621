#include "ui/Describe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fl::ui {

Describe::Describe(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Skin description"), 4680, 3705)
{
    placeLabel(this, "Label1", QStringLiteral("Please enter your skin description"), 60, 60, 4575, 375);
    text_ = place<QLineEdit>(this, "Text1", 60, 450, 4575, 2355);
    // One line of text in a tall box: it starts at the top, as the user writes from there.
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* command1 = place<QPushButton>(this, "Command1", 450, 3120, 1275, 405, QStringLiteral("Accept"));
    auto* command2 = place<QPushButton>(this, "Command2", 2670, 3120, 1395, 405, QStringLiteral("Cancel"));
    setDefaultButton(command1);
    setCancelButton(command2);

    connect(command1, &QPushButton::clicked, this, &Describe::accept);
    connect(command2, &QPushButton::clicked, this, [this] { closeWith(Outcome::Rejected); });
}

void Describe::load()
{
    description_.clear();
    // The design's opening text, selected: the first key typed replaces it.
    text_->setText(QStringLiteral("Type your description here"));
    text_->selectAll();
    text_->setFocus();
}

void Describe::accept()
{
    description_ = text_->text().toStdString();
    closeWith(Outcome::Accepted);
}

} // namespace fl::ui
