#include "ui/Pakchoice.h"

#include "base/Error.h"
#include "wizard/WizardState.h"

#include <QLabel>
#include <QPushButton>

namespace fl::ui {

Pakchoice::Pakchoice(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Choose existing PK3 file"), 3615, 3795)
{
    // "select Add" names a button that is called Confirm: the program's own wording, kept.
    placeLabel(this, "Label1",
               QStringLiteral("Choose the PK3 file you wish to add your skin to, then select Add to confirm your "
                              "choice."),
               150, 60, 3315, 555);
    pk3List_ = place<FileList>(this, "File1", 270, 690, 3015, 2040);
    pk3List_->setPattern("*.pk3");
    auto* command1 = place<QPushButton>(this, "Command1", 480, 3150, 1065, 405, QStringLiteral("Confirm"));
    auto* command2 = place<QPushButton>(this, "Command2", 2010, 3150, 1095, 405, QStringLiteral("Cancel"));
    // A larger window goes to the list; the buttons keep to its middle.
    stretch("Label1", {0, 0, 1, 0});
    stretch("File1", {0, 0, 1, 1});
    stretch({"Command1", "Command2"}, {0.5, 1, 0, 0});

    connect(command1, &QPushButton::clicked, this, &Pakchoice::confirm);
    connect(command2, &QPushButton::clicked, this, [this] { closeWith(Outcome::Rejected); });
}

void Pakchoice::load()
{
    chosenFile_.clear();
    try {
        pk3List_->setPath(state().Baseq3Path);
    } catch (const fl::Error& error) {
        closeAfterError(error);
    }
}

void Pakchoice::confirm()
{
    chosenFile_ = pk3List_->fileName();
    closeWith(Outcome::Accepted);
}

} // namespace fl::ui
