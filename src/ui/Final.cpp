#include "ui/Final.h"

#include "ui/Bot.h"
#include "ui/Describe.h"
#include "ui/Pakchoice.h"
#include "ui/ProcessWait.h"
#include "ui/Screens.h"
#include "ui/Summary.h"

#include "check/Check.h"
#include "finish/Icon.h"
#include "finish/Packaging.h"
#include "finish/Readme.h"
#include "finish/TeamColours.h"
#include "game/formats/Tga.h"
#include "game/GameFileSystem.h"
#include "player/PlayerAssembly.h"
#include "ui/Preview.h"
#include "ui/PreviewRenderer.h"
#include "ui/ScreenPreview.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "check/Check.h"
#include "game/GameFileSystem.h"
#include "skins/Originals.h"
#include "skins/SkinShaders.h"
#include "wizard/WizardNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <optional>

namespace fl::ui {

namespace {

// A TGA's header and its image id: all of an icon that its size is read from.
constexpr std::size_t kTgaHeadBytes = 18 + 255;
// No icon worth showing is larger; a larger file is not read for its picture.
constexpr std::size_t kMaxIconBytes = 16u << 20;

// "a, b and c".
QString listed(const std::vector<std::string>& items)
{
    QString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += QString::fromStdString(items[i]);
    }
    return text;
}

// The question before packing into an older skin_<skin>.pk3: what Replace would drop.
QString otherContentsText(const QString& name, const ArchiveOthers& others)
{
    if (others.files == 0)
        return name + QStringLiteral(" is already in the game folder and holds nothing but this skin. Replace it "
                                     "with a new archive that holds only this skin, or add this skin to it?");
    QStringList what;
    if (!others.skins.empty())
        what << (others.skins.size() == 1 ? QStringLiteral("the skin ") : QStringLiteral("the skins "))
                    + listed(others.skins);
    if (!others.bots.empty())
        what << (others.bots.size() == 1 ? QStringLiteral("the bot ") : QStringLiteral("the bots ")) + listed(others.bots);
    const QString files = others.files == 1 ? QStringLiteral("1 other file") : QString::number(others.files)
                                                                                    + QStringLiteral(" other files");
    return name + QStringLiteral(" is already in the game folder. Besides this skin it holds ") + files
           + (what.isEmpty() ? QString() : QStringLiteral(": ") + what.join(QStringLiteral(", ")))
           + QStringLiteral(".\n\nReplace makes a new archive that holds only this skin, and they are lost. Add "
                            "puts this skin into the archive and keeps them.");
}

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
    keepEffects_ = place<QCheckBox>(this, "Check6", 3060, 5235, 4500, 345,
                                    QStringLiteral("Keep the model's effects (shaders)"));
    keepEffects_->setChecked(true);
    keepEffects_->setToolTip(QStringLiteral("The model draws some of its images through shaders: see-through, "
                                            "two-sided or shining. Your images in their place get the same shaders, "
                                            "written into scripts/<skin>.shader; without them the game draws your "
                                            "images plain and opaque."));
    // An icon from any folder, under the list.
    auto* command3 = place<QPushButton>(this, "Command3", 120, 4815, 2595, 435, QStringLiteral("Icon from other folder..."));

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
    placePreview();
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
    stretch({"PreviewTeam", "PreviewIcon"}, {kList, 1, 0, 0});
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
    loadPreview();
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
        iconPicture_->setPixmap(QPixmap::fromImage(
            picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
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
    if (!game_) {
        iconFindings_->setText(QStringLiteral("The icon cannot be checked: ") + qstr(gameError_));
        return;
    }
    // The picture by the rules the game applies to an installed icon.
    const std::string path = playerModelPath(state().ModelName) + "/" + file;
    const std::vector<Finding> findings = checkIconFile(*game_, path);
    QStringList rules;
    for (const Finding& finding : findings)
        rules << qstr(finding.rule) + QStringLiteral(" \u2014 ") + qstr(finding.fix);
    if (hasErrors(findings)) {
        iconFindings_->setText(QStringLiteral("Not a TGA the game reads: ") + rules.join(QStringLiteral("; ")));
        return;
    }
    QString size;
    try {
        size = qstr(imageSizeAndType(game_->readPrefix(path, kTgaHeadBytes), path));
    } catch (const fl::Error& error) {
        size = qstr(error.reason());
    }
    iconFindings_->setText(size + QStringLiteral(", read by the game")
                           + (rules.isEmpty() ? QString() : QStringLiteral(", but ") + rules.join(QStringLiteral("; "))));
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
    if (teamColours_->isChecked() && !guarded([&] { WriteTeamVariants(s); }))
        return false;
    offerTeams();
    if (!keepModelEffects())
        return false;

    if (createBot_->isChecked()) {
        auto* bot = screens().create<Bot>();
        switch (bot->openModal()) {
        case Outcome::Failed:
            return false;
        case Outcome::Rejected:
            // No bot: the readme and the archive are made without it.
            createBot_->setChecked(false);
            break;
        case Outcome::Accepted:
            finished_.kept = bot->keptFiles();
            break;
        case Outcome::Closed:
            break;
        }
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
            skinShaders(s, readLines(s.ModelCfgPath), *game_, opened_->shaders(),
                        teamColours_->isChecked());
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
    const WizardState& s = state();
    if (!game_) {
        // A check that cannot run holds nothing up; the summary says so.
        finished_.warnings.push_back("The skin could not be checked: " + gameError_);
        return true;
    }
    std::vector<Finding> findings;
    try {
        const std::string model = playerModelPath(s.ModelName) + "/";
        const auto hasModel = [&](const GameFileSystem& game) {
            return game.exists(model + "lower.md3") || game.exists(model + "upper.md3") || game.exists(model + "head.md3");
        };
        // A skin about to be packed is checked as the players who add its PK3 will have it: the
        // files that go into the PK3 over the game's PK3s, not over the author's loose files.
        // A model the author has only loose is the exception: the skin is checked over it.
        std::optional<GameFileSystem> packed;
        if (createPk3_->isChecked() || addToPk3_->isChecked()) {
            packed.emplace(*game_);
            packed->leaveOutLooseFiles();
            std::string archive = "the chosen PK3";
            if (createPk3_->isChecked()) {
                archive = archivePath(s, ArchiveMode::SkinPk3);
                packed->leaveOutPk3Named(pk3FileName(s.SkinName));
            }
            packed->addFilesFirst(archive, s.Baseq3Path,
                                  packedGamePaths(s, createBot_->isChecked(), writeReadme_->isChecked(),
                                                  teamColours_->isChecked(), finished_.withShaders));
            if (!hasModel(*packed))
                packed.reset();
        }
        const GameFileSystem& game = packed ? *packed : *game_;
        // Without the model's own files there is nothing to check the skin against, and nothing
        // to mend by going back.
        if (!hasModel(game)) {
            finished_.warnings.push_back("The skin was not checked: the game has no model files (.md3) for " +
                                         s.ModelName + ".");
            return true;
        }
        // The bot made now is the skin's; without one the checker finds the skin's own, if any.
        findings = checkSkin(game, s.ModelName, s.SkinName, createBot_->isChecked() ? botName(s) : std::string());
    } catch (const fl::Error& error) {
        // A check that cannot run holds nothing up; the summary says so.
        finished_.warnings.push_back(std::string("The skin could not be checked: ") + error.what());
        return true;
    }
    QString errors;
    for (const Finding& finding : findings) {
        if (finding.severity == Severity::Error)
            errors += QStringLiteral("\u2022 ") + QString::fromStdString(findingLine(finding)) + QLatin1Char('\n');
        else
            finished_.warnings.push_back(findingLine(finding));
    }
    if (errors.isEmpty())
        return true;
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
                text = otherContentsText(name, archiveOthers(s, archivePath(s, ArchiveMode::SkinPk3)));
            } catch (const fl::Error& error) {
                text = name + QStringLiteral(" is already in the game folder, but cannot be read: ")
                       + qstr(error.reason()) + QStringLiteral(". Replace makes a new archive that holds only "
                                                               "this skin.");
                returnChoice = 2;
            }
            const int choice = messages().ask(this, text, QStringLiteral("PK3 file exists"),
                                              {QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Cancel")},
                                              returnChoice);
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
    // The archiver's own words say what went wrong and where.
    std::string reason = archiver.errorOutput();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    if (reason.empty()) {
        reason = archiver.signal() != 0 ? "the archiver was stopped by signal " + std::to_string(archiver.signal())
                                        : "the archiver ended with status " + std::to_string(archiver.exitStatus());
    }
    showError(Error("Packing the skin", archive, reason));
    return false;
}

namespace {

// The team choices of the preview, in the switch's order: the plain skin, red, blue.
const char* const kPreviewTeams[] = {"", "red", "blue"};

} // namespace

void Final::placePreview()
{
    // The screen grows to the right; the design's controls keep their places.
    constexpr int kLeft = 8250;
    constexpr int kWidth = 4200;
    setDesignSize(QSize(twipsToPixels(kLeft + kWidth + 120, logicalDpiX()), height()));
    preview_ = new Preview(this);
    placeInTwips(preview_, kLeft, 90, kWidth, 4260);
    previewTeam_ = place<QComboBox>(this, "PreviewTeam", kLeft, 4410, 1500, 345);
    previewTeam_->addItems({QStringLiteral("Plain"), QStringLiteral("Red team"), QStringLiteral("Blue team")});
    previewTeam_->setToolTip(QStringLiteral("The skin as team games show it, once its red and blue variants exist"));
    iconFromPreview_ = place<QPushButton>(this, "PreviewIcon", kLeft + 1620, 4410, 2580, 345,
                                          QStringLiteral("Icon from the preview"));
    iconFromPreview_->setToolTip(QStringLiteral("Renders the head as the game's menus show it into the icon, and "
                                                "selects it in the list. An icon file already there is kept."));
    connect(previewTeam_, qOverload<int>(&QComboBox::currentIndexChanged), this, &Final::showPreviewTeam);
    connect(iconFromPreview_, &QPushButton::clicked, this, &Final::iconFromPreviewClicked);
}

void Final::loadPreview()
{
    const WizardState& s = state();
    plainModel_.reset();
    // Without OpenGL the preview already says why it is empty; the model is not read for nothing.
    if (preview_->drawing() && !game_) {
        preview_->showUnavailable(QStringLiteral("No preview: ") + QString::fromStdString(gameError_));
    } else if (preview_->drawing()) {
        try {
            const GameFileSystem& game = *game_;
            PlayerOptions options;
            options.skin = s.SkinName;
            options.cache = &previewImages();
            plainModel_ = std::make_shared<const PlayerAssembly>(
                PlayerAssembly::load(game, opened_->shaders(), s.ModelName, options));
        } catch (const fl::Error& error) {
            // The example game has no md3: the screen works on without the preview.
            preview_->showUnavailable(QString::fromStdString(previewLine(error)));
        }
    }
    iconFromPreview_->setEnabled(plainModel_ != nullptr && preview_->drawing());
    offerTeams();
    showPreviewTeam();
}

void Final::offerTeams()
{
    const WizardState& s = state();
    bool teams = false;
    if (plainModel_ && game_) {
        const std::string folder = playerModelPath(s.ModelName) + "/";
        teams = true;
        for (const Team team : kTeams) {
            for (const char* part : {"lower", "upper", "head"})
                teams = teams && game_->exists(folder + teamSkinFileName(part, s.SkinName, team));
        }
    }
    if (!teams)
        previewTeam_->setCurrentIndex(0);
    previewTeam_->setEnabled(teams);
}

void Final::showPreviewTeam()
{
    if (!plainModel_)
        return;
    const int choice = previewTeam_->currentIndex();
    if (choice <= 0) {
        preview_->showModel(plainModel_);
        return;
    }
    const WizardState& s = state();
    try {
        const GameFileSystem& game = *game_;
        PlayerOptions options;
        options.skin = s.SkinName;
        options.team = kPreviewTeams[choice];
        options.cache = &previewImages();
        preview_->showModel(std::make_shared<const PlayerAssembly>(
            PlayerAssembly::load(game, opened_->shaders(), s.ModelName, options)));
    } catch (const fl::Error& error) {
        showError(error);
        previewTeam_->setCurrentIndex(0);
    }
}

void Final::iconFromPreviewClicked()
{
    if (!plainModel_)
        return;
    const WizardState& s = state();
    const std::string folder = modelFolder(s);
    // An icon file of the user's is never replaced: the rendered one then takes the first free
    // name of <skin>_preview_icon.tga, <skin>_preview_icon_2.tga...
    std::string name = iconFileName(s.SkinName);
    for (int n = 1; !findFolder(joinPath(folder, name)).empty(); ++n) {
        name = s.SkinName + "_preview_icon" + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".tga";
    }
    const bool written = guarded([&] {
        // The size of the model's own icon: the skin's may be a file of the user's.
        writePreviewIcon(*plainModel_, modelIconSize(*game_, s.ModelName, "default"), joinPath(folder, name));
    });
    if (written && guarded([&] { iconList_->setPath(folder); }))
        iconList_->setFileName(name);
}

} // namespace fl::ui
