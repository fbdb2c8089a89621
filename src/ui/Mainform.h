#pragma once

#include "ui/Screen.h"

class QLabel;
class QLineEdit;

namespace fl {
class GameFileSystem;
}

namespace fl::ui {

// The first step of every skin: the model, chosen by opening its folder, and the skin's name.
class Mainform : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Mainform";
    explicit Mainform(Screens& screens);

    // What ModelName becomes when no model folder is open.
    static constexpr const char* kNoneSelected = "None Selected";

protected:
    void load() override;

private:
    void DeriveModelName();
    void next();
    // Asks whether to use a skin name again that other models' skins have; true to go on.
    bool useNameAgain(const GameFileSystem& game);
    // Says so at Next when the open folder is no model the wizard can make a skin for.
    bool notAModel(const GameFileSystem& game);
    void runSetup();
    // The opening cannot show the model folders: Setup opens in this screen's place.
    void handToSetup();

    // Paths are compared and cut as bytes: a folder name need not be UTF-8.
    std::string playerPath_;
    std::size_t playerPathLength_ = 0;

    QLabel* selectedModel_;
    QLineEdit* skinName_;
    DirList* modelFolders_;
};

// True when a skin name would change the paths built from it (a folder separator, a drive
// colon, a wildcard, a quote, a redirection or a control character).
bool skinNameChangesPath(const QString& name);

} // namespace fl::ui
