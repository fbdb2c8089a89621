#pragma once

#include "ui/Screen.h"

#include <string>

namespace fl::ui {

// The PK3 chooser, shown modally before the skin is added to an existing archive of the game
// folder: Confirm answers with the archive chosen (Outcome::Accepted and chosenFile(), empty when
// none was), Cancel with none.
class Pakchoice : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "pakchoice";
    explicit Pakchoice(Screens& screens);

    // The archive's file name as stored, once the choice was confirmed.
    const std::string& chosenFile() const { return chosenFile_; }

protected:
    void load() override;

private:
    void confirm();

    FileList* pk3List_;
    std::string chosenFile_;
};

} // namespace fl::ui
