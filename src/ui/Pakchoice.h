#pragma once

#include "ui/Screen.h"

namespace fl::ui {

// The PK3 chooser, shown modally before the skin is added to an existing archive: the chosen
// archive of the game folder becomes PakFile.
class pakchoice : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "pakchoice";
    explicit pakchoice(Screens& screens);

protected:
    void load() override;

private:
    void confirm();
    void cancel();

    FileList* File1;
};

} // namespace fl::ui
