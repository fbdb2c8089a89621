#pragma once

#include "ui/Screen.h"

namespace fl::ui {

// The Finish screen, reached once the .skin files are written. For now it only says so; the
// icon, readme, bot and PK3 steps come with the finishing screens.
class Final : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Final";
    explicit Final(Screens& screens);
};

} // namespace fl::ui
