#include "ui/Pakchoice.h"

#include "base/Error.h"
#include "base/WizardState.h"

#include <QLabel>
#include <QPushButton>

namespace fl::ui {

pakchoice::pakchoice(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Choose existing PK3 file"), 3615, 3795)
{
    placeLabel(this, "Label1",
               QStringLiteral("Choose the PK3 file you wish to add your skin to, then select Add to confirm your "
                              "choice."),
               150, 60, 3315, 555);
    File1 = place<FileList>(this, "File1", 270, 690, 3015, 2040);
    File1->setPattern("*.pk3");
    auto* command1 = place<QPushButton>(this, "Command1", 480, 3150, 1065, 405, QStringLiteral("Confirm"));
    auto* command2 = place<QPushButton>(this, "Command2", 2010, 3150, 1095, 405, QStringLiteral("Cancel"));

    connect(command1, &QPushButton::clicked, this, &pakchoice::confirm);
    connect(command2, &QPushButton::clicked, this, &pakchoice::cancel);
}

void pakchoice::load()
{
    state().PakFile.clear();
    try {
        File1->setPath(state().Baseq3Path);
    } catch (const fl::Error& error) {
        closeAfterError(error);
    }
}

void pakchoice::confirm()
{
    state().PakFile = File1->fileName();
    unload();
}

void pakchoice::cancel()
{
    state().PakFile.clear();
    unload();
}

} // namespace fl::ui
