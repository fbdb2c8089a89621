#include "ui/Addimage.h"

#include "ui/Screens.h"

#include "base/Platform.h"
#include "check/Check.h"
#include "game/EngineRules.h"
#include "game/GameFileSystem.h"
#include "skins/ModelTemplate.h"
#include "skins/Originals.h"
#include "skins/SkinFiles.h"
#include "ui/ScreenPreview.h"
#include "ui/SkinPreviewPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace fl::ui {

namespace {

// True when the game can read the name as the path of a .skin line (see imageNameRefusal).
bool usableInSkinLine(const std::string& name)
{
    return !imageNameRefusal(name);
}

// The image files the lists offer: every format the game's renderer loads for a skin.
constexpr const char* kImagePattern = "*.tga;*.jpg;*.jpeg;*.png";
const QString kImageFilter =
    QStringLiteral("Images the game reads (*.tga *.jpg *.jpeg *.png *.TGA *.JPG *.JPEG *.PNG)");

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A number as the prompts show it: a blank, then its digits.
QString numberText(int number)
{
    return QLatin1Char(' ') + QString::number(number);
}

} // namespace

Addimage::Addimage(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Select image files"), 7890, 5415)
{
    prompt_ = placeLabel(this, "Label1", QStringLiteral("Select image file"), 90, 60, 3735, 885);
    imageList_ = place<FileList>(this, "File1", 480, 1050, 2895, 3405);
    imageList_->setPattern(kImagePattern);
    auto* command1 = place<QPushButton>(this, "Command1", 2400, 4770, 1185, 465, QStringLiteral("Next >>"));
    auto* command2 = place<QPushButton>(this, "Command2", 450, 4770, 1185, 465, QStringLiteral("<< Back"));
    // The model's own textures and images from elsewhere, in a column right of the list, wide
    // enough for what the game makes of the picked image.
    original_ = placeLabel(this, "Label2", QString(), 3600, 1050, 4140, 1095);
    auto* command3 = place<QPushButton>(this, "Command3", 3600, 2280, 4140, 465, QStringLiteral("Copy originals"));
    auto* command4 =
        place<QPushButton>(this, "Command4", 3600, 2865, 4140, 465, QStringLiteral("Image from other folder..."));

    // What the game makes of the picked image, under the column's buttons.
    findings_ = placeLabel(this, "Label3", QString(), 3600, 3420, 4140, 1905);

    // The preview of the skin as it stands, right of the design's controls.
    preview_ = new SkinPreviewPanel(this, SkinPreviewPanel::Controls::None, 7890, 60, 4200, 5235);
    setDesignSize(preview_->parentSizeToHold());

    connect(imageList_, &QListWidget::itemSelectionChanged, this, &Addimage::showFindings);
    connect(imageList_, &QListWidget::itemSelectionChanged, this, &Addimage::updatePreview);
    connect(command1, &QPushButton::clicked, this, &Addimage::next);
    connect(command2, &QPushButton::clicked, this, &Addimage::back);
    connect(command3, &QPushButton::clicked, this, &Addimage::copyOriginalsClicked);
    connect(command4, &QPushButton::clicked, this, &Addimage::otherFolderClicked);

    // A larger window goes to the list (a third) and the preview; the column between them moves.
    constexpr double kList = 1.0 / 3;
    stretch("Label1", {0, 0, kList, 0});
    stretch("File1", {0, 0, kList, 1});
    stretch("Command2", {0, 1, 0, 0});
    stretch("Command1", {kList, 1, 0, 0});
    stretch({"Label2", "Command3", "Command4"}, {kList, 0, 0, 0});
    stretch("Label3", {kList, 0, 0, 1});
    stretch(preview_, {kList, 0, 1 - kList, 1});
}

Addimage::~Addimage() = default;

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
           + QStringLiteral(" image files. Please select the image file for the ") + model + QStringLiteral(" models ")
           + desc + (form == PromptForm::NumberedFirst ? QStringLiteral(" (File ") : QStringLiteral("(File "))
           + numberText(s.ImageIndex + 1) + QStringLiteral(" of ") + numberText(imageCount_) + QStringLiteral(").");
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
    // The originals are a help, not a need: a game that cannot be read leaves the screen working.
    try {
        templateLines_ = readLines(s.ModelCfgPath);
        opened_ = screens().game();
        game_ = &opened_->files();
    } catch (const fl::Error& error) {
        gameError_ = error.what();
        opened_.reset();
        game_ = nullptr;
    }
    s.ImageIndex = 0;
    if (!isFreeImage(s, 1)) {
        // One more than the highest entry in use, free entries between them counted too.
        imageCount_ = static_cast<std::int16_t>(imagesInUse(s).back() + 1);
        prompt_->setText(ImagePrompt(PromptForm::NumberedFirst));
    } else {
        prompt_->setText(ImagePrompt(PromptForm::Single));
    }
    showOriginal();
    // Loaded once per opening: the model's own textures, for images not yet picked.
    preview_->load(opened_, gameError_, s.ModelName);
    updatePreview();
}

void Addimage::showOriginal()
{
    const WizardState& s = state();
    QString text = QStringLiteral("Original: not found in the game");
    QString shader;
    try {
        if (game_) {
            const OriginalImage original = findOriginal(s, templateLines_, s.imageEntry(), *game_, &opened_->shaders());
            // A shader of the model: the image it draws is the one to paint.
            shader = qstr(shaderExplanation(original));
            if (original.file) {
                const std::string& name = original.file->name;
                const std::string where = original.file->inPk3()
                                              ? original.file->pk3.substr(original.file->pk3.find_last_of('/') + 1)
                                              : std::string("a loose file");
                text = QStringLiteral("Original: ") + qstr(name.substr(name.find_last_of('/') + 1))
                       + QStringLiteral(", ") + qstr(imageSizeAndType(game_->read(name), name))
                       + QStringLiteral(" (in ") + qstr(where) + QStringLiteral(")");
            } else if (!original.image.empty()) {
                text = QStringLiteral("Original: ") + qstr(gameFileName(original.image))
                       + QStringLiteral(", not an image the game has");
            }
        }
    } catch (const fl::Error& error) {
        text = QStringLiteral("Original: cannot be read (") + qstr(error.reason()) + QStringLiteral(")");
    }
    original_->setText(shader.isEmpty() ? text : text + QLatin1Char('\n') + shader);
}

void Addimage::showFindings()
{
    const std::string file = imageList_->fileName();
    if (file.empty()) {
        findings_->clear();
        return;
    }
    if (!game_) {
        findings_->setText(QStringLiteral("The image cannot be checked: ") + qstr(gameError_));
        return;
    }
    // The picture as the game finds it at the path its .skin line will give.
    const std::string path = playerModelPath(state().ModelName) + "/" + file;
    const std::vector<Finding> findings = checkImage(*game_, path);
    if (findings.empty()) {
        findings_->setText(QStringLiteral("The game reads this image as it is."));
        return;
    }
    QStringList lines;
    lines << (hasErrors(findings)
                  ? QStringLiteral("The game will not show this image as it is. You may still pick it and go on, "
                                   "but mend it first:")
                  : QStringLiteral("The game reads this image, but:"));
    for (const Finding& finding : findings)
        lines << (finding.severity == Severity::Error ? QStringLiteral("Error: ") : QStringLiteral("Warning: "))
                     + qstr(finding.rule) + QStringLiteral(" \u2014 ") + qstr(finding.fix) + QLatin1Char('.');
    findings_->setText(lines.join(QLatin1Char('\n')));
}

void Addimage::relist(const std::string& select)
{
    const std::string chosen = select.empty() ? imageList_->fileName() : select;
    if (guarded([&] { imageList_->setPath(imagePath_); }))
        imageList_->setFileName(chosen);
}

void Addimage::copyOriginalsClicked()
{
    if (!game_) {
        messages().warn(this, qstr(gameError_), QStringLiteral("File error"));
        return;
    }
    CopiedOriginals copied;
    const bool done =
        guarded([&] { copied = copyOriginals(state(), templateLines_, *game_, imagePath_, &opened_->shaders()); });
    relist("");
    if (!done)
        return;
    // Where the copies went, and what was not written and why.
    std::string text;
    if (copied.written.empty() && copied.kept.empty() && copied.missing.empty())
        text = "The game has no originals for this model's images.";
    if (!copied.written.empty())
        text = "Copied into " + imagePath_ + ", to paint over: " + joined(copied.written) + ".";
    if (!copied.kept.empty())
        text += std::string(text.empty() ? "" : "\n")
                + "Not copied, since a file of that name is there already "
                  "(nothing is replaced): "
                + joined(copied.kept) + ".";
    if (!copied.missing.empty())
        text += std::string(text.empty() ? "" : "\n") + "Not in the game: " + joined(copied.missing) + ".";
    messages().warn(this, qstr(text), QStringLiteral("Copy originals"));
}

void Addimage::otherFolderClicked()
{
    const std::string name = importImageFromAnywhere(imagePath_, kImageFilter);
    if (!name.empty())
        relist(name);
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
        showOriginal();
        updatePreview();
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

void Addimage::updatePreview()
{
    if (!preview_->hasModel() || !game_ || isUnloaded())
        return;
    const WizardState& s = state();
    std::map<std::string, std::shared_ptr<const Image>> picked;
    // An entry's picture goes where the model's own texture for it was; one that cannot be read
    // or found leaves the model's own texture showing. Each file is decoded once (see
    // previewImages), not at every change of the selection.
    const auto pick = [&](std::size_t entry, const std::string& file) {
        if (file.empty())
            return;
        try {
            const OriginalImage original = findOriginal(s, templateLines_, entry, *game_);
            if (!original.texture.empty())
                picked[original.texture] = readPickedImage(imagePath_ + kSeparator + file);
        } catch (const fl::Error&) {
        }
    };
    for (const std::size_t entry : imagesInUse(s)) {
        if (entry < s.imageEntry())
            pick(entry, s.ImageFile[entry]);
    }
    if (s.imageEntry() < kTableSize && !isFreeImage(s, s.imageEntry()))
        pick(s.imageEntry(), imageList_->fileName());
    preview_->showPicked(picked);
}

} // namespace fl::ui
