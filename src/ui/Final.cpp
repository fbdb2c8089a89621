#include "ui/Final.h"

#include "ui/Bot.h"
#include "ui/Describe.h"
#include "ui/Pakchoice.h"
#include "ui/ProcessWait.h"
#include "ui/Screens.h"
#include "ui/SkinPreviewPanel.h"
#include "ui/Summary.h"

#include "bots/BotFiles.h"
#include "finish/Icon.h"
#include "finish/Packaging.h"
#include "finish/PackingCheck.h"
#include "finish/Readme.h"
#include "finish/TeamColours.h"
#include "check/Check.h"
#include "game/GameFileSystem.h"
#include "game/formats/Tga.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"
#include "check/Check.h"
#include "game/GameFileSystem.h"
#include "skins/Originals.h"
#include "skins/SkinShaders.h"
#include "wizard/WizardNames.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace fl::ui {

namespace {

// No icon worth showing is larger; a larger file is not read for its picture.
constexpr std::size_t kMaxIconBytes = 16u << 20;

} // namespace

Final::Final(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Skin creation complete"), 8250, 6750)
{
    prompt_ = placeLabel(this, "Label1", QString(), 120, 90, 7935, 945);
    iconList_ = place<FileList>(this, "File1", 120, 1110, 2595, 3600);
    iconList_->setPattern("*.tga; *.TGA");
    // The archiver comes with the wizard: nothing is to be installed for the PK3.
    placeLabel(this, "Label2",
               QStringLiteral("The PK3 file is packed by the archiver that comes with the wizard: there is "
                              "nothing else to install."),
               2820, 1170, 5235, 525);
    auto* frame2 = place<QGroupBox>(this, "Frame2", 2820, 1890, 5265, 765, QStringLiteral("Create PK3 file"));
    createPk3_ = place<QRadioButton>(frame2, "Option1", 120, 390, 1185, 195, QStringLiteral("Create PK3"));
    addToPk3_ = place<QRadioButton>(frame2, "Option2", 1410, 390, 1785, 195, QStringLiteral("Add to existing PK3"));
    noPk3_ = place<QRadioButton>(frame2, "Option3", 3330, 390, 1875, 195, QStringLiteral("Don't create PK3"));
    place<QGroupBox>(this, "Frame1", 2820, 2850, 5325, 765, QStringLiteral("Readme file"));
    // Check2 and Check4 sit over Frame1 but belong to the screen.
    writeReadme_ = place<QCheckBox>(this, "Check2", 3090, 3240, 2235, 345, QStringLiteral("Generate Readme"));
    addDescription_ = place<QCheckBox>(this, "Check4", 4980, 3240, 2415, 345, QStringLiteral("Add extra description"));
    createBot_ = place<QCheckBox>(this, "Check1", 3060, 3870, 2115, 345, QStringLiteral("Create a bot"));
    anotherSkin_ = place<QCheckBox>(this, "Check3", 6090, 3900, 1755, 315, QStringLiteral("Create another skin"));
    auto* command2 = place<QPushButton>(this, "Command2", 3540, 4440, 1395, 375, QStringLiteral("<< Back"));
    auto* command1 = place<QPushButton>(this, "Command1", 6510, 4350, 1185, 435, QStringLiteral("Create"));

    teamColours_ = place<QCheckBox>(this, "Check5", 3060, 4890, 4500, 345,
                                    QStringLiteral("Team colours: make red and blue variants"));
    teamColours_->setToolTip(QStringLiteral("Team games look for red and blue variants of the skin and show the "
                                            "model's stock team skins without them. Images named like "
                                            "<image>_red.tga that you painted are used; the others are made as "
                                            "tinted copies."));
    keepEffects_ =
        place<QCheckBox>(this, "Check6", 3060, 5235, 4500, 345, QStringLiteral("Keep the model's effects (shaders)"));
    keepEffects_->setChecked(true);
    keepEffects_->setToolTip(QStringLiteral("The model draws some of its images through shaders: see-through, "
                                            "two-sided or shining. Your images in their place get the same shaders, "
                                            "written into scripts/<skin>.shader; without them the game draws your "
                                            "images plain and opaque."));
    // An icon from any folder, under the list.
    auto* command3 =
        place<QPushButton>(this, "Command3", 120, 4815, 2595, 435, QStringLiteral("Icon from other folder..."));

    // The picked icon's size and findings, below the choices; the screen is taller for them.
    iconFindings_ = placeLabel(this, "Label3", QString(), 2820, 5610, 5310, 1080);
    // The picked icon itself, under its button, at the 64x64 the menus draw.
    iconPicture_ = place<QLabel>(this, "IconPicture", 120, 5340, 2595, 1020);
    iconPicture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(iconList_, &QListWidget::itemSelectionChanged, this, &Final::showIconFindings);
    connect(createBot_, &QCheckBox::clicked, this, &Final::createBotClicked);
    connect(command3, &QPushButton::clicked, this, &Final::otherFolderClicked);
    connect(command2, &QPushButton::clicked, this, &Final::back);
    connect(command1, &QPushButton::clicked, this, &Final::create);

    // The preview of the finished skin, right of the design's controls, with its team switch and
    // the icon rendered from it.
    preview_ = new SkinPreviewPanel(this, SkinPreviewPanel::Controls::TeamsAndIcon, 8250, 90, 4200, 4665);
    setDesignSize(preview_->parentSizeToHold());
    connect(preview_, &SkinPreviewPanel::iconWanted, this, &Final::iconFromPreviewClicked);
    connect(preview_, &SkinPreviewPanel::failed, this, &Final::showError);
    stretchControls();
}

void Final::stretchControls()
{
    // A larger window goes to the icon list (a third) and the preview; the choices between them
    // move along, and their findings take the height.
    constexpr double kList = 1.0 / 3;
    stretch("Label1", {0, 0, kList, 0});
    stretch("File1", {0, 0, kList, 1});
    stretch("Command3", {0, 1, kList, 0});
    stretch("IconPicture", {0, 1, 0, 0});
    stretch({"Label2", "Frame2", "Frame1", "Check2", "Check4", "Check1", "Check3", "Command2", "Command1", "Check5",
             "Check6"},
            {kList, 0, 0, 0});
    stretch("Label3", {kList, 0, 0, 1});
    stretch(preview_, {kList, 0, 1 - kList, 1});
}

Final::~Final() = default;

void Final::load()
{
    // Two blanks after a sentence and "64X64": the program's own text, kept on purpose.
    prompt_->setText(QStringLiteral("The .skin files have been created.  Please select the file you wish to use as "
                                    "your 64X64 TGA icon file from the list below:"));
    WizardState& s = state();
    // The game, for the icon check, the preview and the check before packing. Its loose files are
    // looked up as they are asked for, so the files Create writes are seen too. It is a help, not
    // a need: a game that cannot be read leaves the screen working.
    try {
        opened_ = screens().game();
        game_ = &opened_->files();
        gameError_.clear();
    } catch (const fl::Error& error) {
        gameError_ = error.what();
        opened_.reset();
        game_ = nullptr;
    }
    // A model folder that cannot be listed leaves the list empty; Create then asks for an icon.
    guarded([&] { iconList_->setPath(modelFolder(s)); });
    iconList_->setFileName("");
    showIconFindings();
    s.Description.clear();
    s.BotName.clear();
    s.BotValuesWritten = false;
    finished_ = {};
    preview_->load(opened_, gameError_, s.ModelName, s.SkinName);
}

void Final::showIconPicture()
{
    iconPicture_->clear();
    const std::string file = iconList_->fileName();
    if (file.empty())
        return;
    try {
        const std::string path = joinPath(iconList_->path(), file);
        const Image image = decodeTga(readBytesAtMost(path, kMaxIconBytes), path, TgaRows::Declared);
        QImage picture(image.rgba.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
        iconPicture_->setPixmap(
            QPixmap::fromImage(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } catch (const fl::Error&) {
        // The findings beside it say why the game cannot read it either.
    }
}

void Final::showIconFindings()
{
    showIconPicture();
    const std::string file = iconList_->fileName();
    if (file.empty()) {
        iconFindings_->clear();
        return;
    }
    const std::string path = playerModelPath(state().ModelName) + "/" + file;
    iconFindings_->setText(qstr(iconFindingsText(game_, gameError_, path)));
}

void Final::createBotClicked()
{
    // A bot always comes with a readme.
    if (createBot_->isChecked())
        writeReadme_->setChecked(true);
}

void Final::otherFolderClicked()
{
    // The list shows TGA files only: the icon is installed as a TGA.
    const std::string name = importImageFromAnywhere(modelFolder(state()), QStringLiteral("TGA images (*.tga *.TGA)"));
    if (name.empty())
        return;
    if (guarded([&] { iconList_->setPath(modelFolder(state())); }))
        iconList_->setFileName(name);
}

void Final::back()
{
    screens().handOver(*this, Screens::Next::Addimage);
}

void Final::create()
{
    createBotClicked();
    if (iconList_->fileName().empty()) {
        messages().warn(this, QStringLiteral("You have not selected an icon file."), QStringLiteral("No icon"));
        return;
    }
    // A failed step has been shown; the screen stays for another try, and what was done stays.
    if (!finishSkin())
        return;
    showSummary();

    WizardState& s = state();
    if (!anotherSkin_->isChecked()) {
        screens().handOver(*this, Screens::Next::End);
        return;
    }
    s.ModelName.clear();
    s.SkinName.clear();
    screens().handOver(*this, Screens::Next::Mainform);
}

bool Final::finishSkin()
{
    WizardState& s = state();
    if (!guarded([&] { CopyIcon(s, iconList_->path(), iconList_->fileName()); }))
        return false;
    finished_ = {};
    // After the icon: the team icons are tinted copies of it.
    if (teamColours_->isChecked() && !guarded([&] { writeTeamVariants(s); }))
        return false;
    preview_->offerTeams();
    if (!keepModelEffects())
        return false;

    if (createBot_->isChecked()) {
        auto* bot = screens().create<Bot>();
        const Outcome outcome = bot->openModal();
        // No bot: the readme and the archive are made without it.
        if (outcome == Outcome::Rejected)
            createBot_->setChecked(false);
        if (outcome == Outcome::Accepted && !guarded([&] { finished_.kept = WriteBot(s, bot->choices()).kept; }))
            return false;
    }

    if (writeReadme_->isChecked()) {
        // The heading goes to disk first, so that a folder that cannot take the readme is reported
        // before the user types a description.
        const std::string date = readmeDateTimeNow();
        if (!guarded([&] { WriteReadme(s, readmeHeadingLines(s, date)); }))
            return false;
        s.Description.clear();
        if (addDescription_->isChecked()) {
            auto* describe = screens().create<Describe>();
            const Outcome outcome = describe->openModal();
            if (outcome == Outcome::Accepted)
                s.Description = describe->description();
            else if (outcome == Outcome::Rejected)
                addDescription_->setChecked(false);
        }
        if (!guarded([&] { WriteReadme(s, readmeLines(s, date, createBot_->isChecked(), s.Description)); }))
            return false;
    }

    finished_.withBot = createBot_->isChecked();
    finished_.withReadme = writeReadme_->isChecked();
    finished_.withTeams = teamColours_->isChecked();
    if (!checkBeforePacking())
        return false;
    if (createPk3_->isChecked())
        return packageSkin(false);
    if (addToPk3_->isChecked())
        return packageSkin(true);
    return true;
}

bool Final::keepModelEffects()
{
    const WizardState& s = state();
    if (!keepEffects_->isChecked())
        return true;
    if (!game_) {
        finished_.warnings.push_back("The model's effects (shaders) could not be kept: " + gameError_);
        return true;
    }
    return guarded([&] {
        const SkinShaders shaders =
            skinShaders(s, readLines(s.ModelCfgPath), *game_, opened_->shaders(), teamColours_->isChecked());
        for (const auto& note : shaders.notes)
            finished_.warnings.push_back(note);
        switch (WriteSkinShaders(s, shaders)) {
        case ShaderScriptOutcome::None:
            break;
        case ShaderScriptOutcome::Written:
            finished_.withShaders = true;
            finished_.effects = shaders.images;
            break;
        case ShaderScriptOutcome::Kept:
            finished_.warnings.push_back(std::string(kShaderFolder) + "/" + skinShaderFileName(s.SkinName)
                                         + " is there already and holds other shaders: it was not replaced, and the "
                                           "skin goes without the model's effects (shaders). Rename or remove it to "
                                           "keep them.");
            break;
        }
    });
}

bool Final::checkBeforePacking()
{
    PackedSkin packed;
    if (createPk3_->isChecked())
        packed.archive = ArchiveMode::SkinPk3;
    else if (addToPk3_->isChecked())
        packed.archive = ArchiveMode::ChosenPk3;
    packed.withBot = createBot_->isChecked();
    packed.withReadme = writeReadme_->isChecked();
    packed.withTeams = teamColours_->isChecked();
    packed.withShaders = finished_.withShaders;
    const PackingCheck check = checkFinishedSkin(game_, gameError_, state(), packed);
    finished_.warnings.insert(finished_.warnings.end(), check.warnings.begin(), check.warnings.end());
    if (check.errors.empty())
        return true;
    QString errors;
    for (const Finding& finding : check.errors)
        errors += QStringLiteral("\u2022 ") + QString::fromStdString(findingLine(finding)) + QLatin1Char('\n');
    const int choice = messages().ask(this,
                                      QStringLiteral("The game will not show the skin as you made it:\n\n") + errors
                                          + QStringLiteral("\nGo back and mend it, or go on anyway?"),
                                      QStringLiteral("The skin has errors"),
                                      {QStringLiteral("Go back"), QStringLiteral("Go on anyway")}, 0);
    return choice == 1;
}

void Final::showSummary()
{
    WizardState& s = state();
    std::optional<PlayableGame> game;
    try {
        const Machine& machine = screens().machine();
        finished_.ownGameFolder = gameFoldersFor(s.Baseq3Path, machine).own;
        game = playableGameFor(s.Baseq3Path, machine);
    } catch (const fl::Error&) {
        // Without a home folder there is no installed game to name or start.
    }
    screens().create<Summary>(finished_, game)->openModal();
}

bool Final::packageSkin(bool addToExisting)
{
    WizardState& s = state();
    ArchiveMode mode = addToExisting ? ArchiveMode::ChosenPk3 : ArchiveMode::SkinPk3;
    if (addToExisting) {
        auto* chooser = screens().create<Pakchoice>();
        const Outcome outcome = chooser->openModal();
        s.PakFile = outcome == Outcome::Accepted ? chooser->chosenFile() : std::string();
        if (outcome == Outcome::Failed)
            return false;
        // Without an archive name the archiver would do nothing while the skin seemed packed.
        if (s.PakFile.empty()) {
            messages().warn(this, QStringLiteral("No PK3 file was chosen, so the skin was not added to an archive."),
                            QStringLiteral("No PK3 file"));
            return true;
        }
    } else {
        bool exists = false;
        if (!guarded([&] { exists = skinPk3Exists(s); }))
            return false;
        // Replace drops whatever the older archive holds besides this skin: the question says
        // what, and Return adds, which loses nothing (or cancels, when the archive is unreadable).
        if (exists) {
            const QString name = QString::fromStdString(pk3FileName(s.SkinName));
            QString text;
            int returnChoice = 1;
            try {
                text = qstr(
                    archiveOthersQuestion(name.toStdString(), archiveOthers(s, archivePath(s, ArchiveMode::SkinPk3))));
            } catch (const fl::Error& error) {
                text = name + QStringLiteral(" is already in the game folder, but cannot be read: ")
                       + qstr(error.reason())
                       + QStringLiteral(". Replace makes a new archive that holds only "
                                        "this skin.");
                returnChoice = 2;
            }
            const int choice = messages().ask(
                this, text, QStringLiteral("PK3 file exists"),
                {QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Cancel")}, returnChoice);
            if (choice != 0 && choice != 1)
                return false; // the screen stays, for another try
            mode = choice == 0 ? ArchiveMode::ReplaceSkinPk3 : ArchiveMode::SkinPk3;
        }
    }
    return runArchiver(mode);
}

bool Final::runArchiver(ArchiveMode mode)
{
    const WizardState& s = state();
    Process archiver;
    if (!guarded([&] {
            archiver = PackageSkin(s, mode, createBot_->isChecked(), writeReadme_->isChecked(),
                                   teamColours_->isChecked(), finished_.withShaders);
        }))
        return false;
    const std::string archive = archivePath(s, mode);
    const QString name = QString::fromStdString(archive.substr(archive.rfind(kSeparator) + 1));
    if (!waitWithProgress(this, archiver, QStringLiteral("Packing ") + name + QStringLiteral("...")))
        return false; // stopped: it leaves the archive as it was
    if (archiver.succeeded()) {
        finished_.pk3 = archive;
        // A new or changed PK3 in the game folder: the next screen that reads the game opens it
        // again. This screen keeps the game it has, as the skin is checked against it.
        screens().renewGame();
        try {
            finished_.pk3Size = fileSize(archive);
        } catch (const fl::Error&) {
            // Only the summary shows the size; an archiver that reported success has made it.
        }
        return true;
    }
    showError(Error("Packing the skin", archive, archiverFailure(archiver)));
    return false;
}

void Final::iconFromPreviewClicked()
{
    const std::string folder = modelFolder(state());
    const std::string name = freePreviewIconName(folder, state().SkinName);
    if (guarded([&] { preview_->writeIcon(joinPath(folder, name)); }) && guarded([&] { iconList_->setPath(folder); }))
        iconList_->setFileName(name);
}

} // namespace fl::ui
