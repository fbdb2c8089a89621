#include "ui/Addimage.h"

#include "ui/Screens.h"

#include "base/Platform.h"
#include "skins/ModelTemplate.h"
#include "skins/SkinFiles.h"

#include <QLabel>
#include <QPushButton>

namespace fl::ui {

namespace {

// True when the game can read the name as the path of a .skin line: that line is read as tokens,
// which blanks, commas and quotes end, and bytes above 127 count as blanks. Control characters
// (a line break) would split the line itself.
bool usableInSkinLine(const std::string& name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == ',' || c == '"')
            return false;
    }
    return true;
}

// A number as the prompts show it: a blank, then its digits.
QString numberText(int number)
{
    return QLatin1Char(' ') + QString::number(number);
}

} // namespace

Addimage::Addimage(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Select image files"), 3990, 5415)
{
    prompt_ = placeLabel(this, "Label1", QStringLiteral("Select image file"), 90, 60, 3735, 885);
    imageList_ = place<FileList>(this, "File1", 480, 1050, 2895, 3405);
    imageList_->setPattern("*.tga;*.jpg; *.TGA; *.JPG");
    auto* command1 = place<QPushButton>(this, "Command1", 2400, 4770, 1185, 465, QStringLiteral("Next >>"));
    auto* command2 = place<QPushButton>(this, "Command2", 450, 4770, 1185, 465, QStringLiteral("<< Back"));

    connect(command1, &QPushButton::clicked, this, &Addimage::next);
    connect(command2, &QPushButton::clicked, this, &Addimage::back);
}

QString Addimage::ImagePrompt(PromptForm form) const
{
    // Worded and spaced as the program always showed them ("models" without an apostrophe, no
    // blank before "(File" after the first prompt): kept on purpose, tests pin them.
    const WizardState& s = state();
    const QString model = qstr(s.ModelName);
    const QString desc = qstr(s.ImageDesc[s.imageEntry()]);
    if (form == PromptForm::Single)
        return QStringLiteral("Please select the image file for the ") + model + QStringLiteral(" models ") + desc;
    return QStringLiteral("This model requires") + numberText(imageCount_)
           + QStringLiteral(" image files. Please select the image file for the ") + model
           + QStringLiteral(" models ") + desc
           + (form == PromptForm::NumberedFirst ? QStringLiteral(" (File ") : QStringLiteral("(File "))
           + numberText(s.ImageIndex + 1) + QStringLiteral(" of ") + numberText(imageCount_)
           + QStringLiteral(").");
}

void Addimage::load()
{
    WizardState& s = state();
    imagePath_ = modelFolder(s);
    // A model folder or template that cannot be used sends the user back to choose again.
    const bool opened = guarded([&] {
        imageList_->setPath(imagePath_);
        imageList_->setFileName("");
        LoadModelTemplate(s);
    });
    if (!opened) {
        screens().handOver(*this, Screens::Next::Mainform);
        return;
    }
    s.ImageIndex = 0;
    if (!isFreeImage(s, 1)) {
        // One more than the highest entry in use, free entries between them counted too.
        imageCount_ = static_cast<std::int16_t>(imagesInUse(s).back() + 1);
        prompt_->setText(ImagePrompt(PromptForm::NumberedFirst));
    } else {
        prompt_->setText(ImagePrompt(PromptForm::Single));
    }
}

void Addimage::next()
{
    WizardState& s = state();
    const std::string file = imageList_->fileName();
    // A click that arrives after the last image was taken finds the screen closing.
    if (file.empty() || isUnloaded())
        return;
    if (!usableInSkinLine(file)) {
        messages().warn(this,
                        QStringLiteral("The game cannot read the image file name ") + qstr(file)
                            + QStringLiteral(" in a .skin file. Rename the image: use only letters, digits and "
                                             "punctuation of plain ASCII, without blanks, commas, quotes or "
                                             "control characters."),
                        QStringLiteral("Invalid file name"));
        return;
    }
    s.ImageFile[s.imageEntry()] = file;
    ++s.ImageIndex;
    if (s.imageEntry() < kTableSize && !isFreeImage(s, s.imageEntry())) {
        // Each prompt starts without a choice: a second click on Next cannot reuse this one.
        imageList_->setFileName("");
        prompt_->setText(ImagePrompt(PromptForm::NumberedNext));
        return;
    }
    if (!guarded([&] { WriteSkinFiles(s, imagePath_); })) {
        // Stay at the last image, so that Next tries again.
        --s.ImageIndex;
        return;
    }
    screens().handOver(*this, Screens::Next::Final);
}

void Addimage::back()
{
    screens().handOver(*this, Screens::Next::Mainform);
}

} // namespace fl::ui
