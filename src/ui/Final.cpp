#include "ui/Final.h"

#include <QPushButton>

namespace fl::ui {

Final::Final(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Skin creation complete"), 8250, 4890)
{
    placeLabel(this, "Label1", QStringLiteral("The .skin files have been created."), 120, 90, 7935, 945);
    auto* command1 = place<QPushButton>(this, "Command1", 6510, 4350, 1185, 435, QStringLiteral("Close"));
    connect(command1, &QPushButton::clicked, this, &Final::unload);
}

} // namespace fl::ui
