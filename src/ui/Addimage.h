#pragma once

#include "ui/Screen.h"

#include <cstdint>

class QLabel;

namespace fl::ui {

// Asks for one image file per image entry of the model's template, then has the .skin files
// written.
class Addimage : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Addimage";
    explicit Addimage(Screens& screens);

    enum class PromptForm { Single, NumberedFirst, NumberedNext };
    // The prompt for the image entry ImageIndex.
    QString ImagePrompt(PromptForm form) const;

protected:
    void load() override;

private:
    void next();
    void back();

    std::string imagePath_;
    std::int16_t imageCount_ = 0;

    QLabel* prompt_;
    FileList* imageList_;
};

} // namespace fl::ui
