#pragma once

#include "ui/Screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace fl {
class Game;
class GameFileSystem;
} // namespace fl

namespace fl::ui {

class SkinPreviewPanel;

// Asks for one image file per image entry of the model's template, then has the .skin files
// written. Beside the prompt it tells which of the model's own textures the entry replaces (its
// size and type), copies those originals into the model folder to paint over, and copies an
// image from any other folder into it.
class Addimage : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Addimage";
    explicit Addimage(Screens& screens);
    ~Addimage() override;

    enum class PromptForm { Single, NumberedFirst, NumberedNext };
    // The prompt for the image entry ImageIndex.
    QString ImagePrompt(PromptForm form) const;

protected:
    void load() override;

private:
    void next();
    void back();
    void copyOriginalsClicked();
    void otherFolderClicked();
    // The original of the image entry now asked for.
    void showOriginal();
    // What the game makes of the picked image, shown as soon as it is picked.
    void showFindings();
    // Lists the model folder again, keeping the choice.
    void relist(const std::string& select);

    std::string imagePath_;
    std::int16_t imageCount_ = 0;
    // The game's files, or why they cannot be read (shown when the user asks for originals).
    std::shared_ptr<const Game> opened_;   // the navigator's, kept while the screen shows it
    const GameFileSystem* game_ = nullptr; // its files; null when the game cannot be read
    std::string gameError_;
    std::vector<std::string> templateLines_;

    QLabel* prompt_;
    FileList* imageList_;
    QLabel* original_;
    QLabel* findings_;

    // Shows on the preview the images picked so far, and the selected file on the entry now asked
    // for.
    void updatePreview();
    SkinPreviewPanel* preview_ = nullptr;
};

} // namespace fl::ui
