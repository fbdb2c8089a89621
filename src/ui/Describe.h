#pragma once

#include "ui/Screen.h"

#include <string>

class QLineEdit;

namespace fl::ui {

// The description dialog, shown modally while the readme is written: Accept answers with the
// text typed (Outcome::Accepted and description()), Cancel with no description.
class Describe : public Screen {
    Q_OBJECT
public:
    static constexpr const char* kName = "Describe";
    explicit Describe(Screens& screens);

    // The text typed, once the dialog was accepted.
    const std::string& description() const { return description_; }

protected:
    void load() override;

private:
    void accept();

    QLineEdit* text_;
    std::string description_;
};

} // namespace fl::ui
