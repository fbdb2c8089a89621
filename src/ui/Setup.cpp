#include "ui/Setup.h"

#include "ui/Screens.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/GameFileSystem.h"
#include "settings/Settings.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace fl::ui {

namespace {

// The program's own wording, the missing "is" of the first sentence included: kept on purpose.
const char* const kExplanation =
    "This the setup screen of the fennerlode software.  "
    "You must select the baseq3 directory of Quake 3 Arena.  "
    "Then select the folder that holds the wzzip archiver that comes with Fennerlode, used to make "
    "PK3 files: the start directory, unless you have moved it.  "
    "Finally, the boxes on the right are used when the readme files are generated.";

// A folder as the user knows it: below the home folder as "~/...".
QString shownFolder(const std::string& folder, const std::string& home)
{
    if (!home.empty() && home != "/" && isUnderFolder(folder, home))
        return QStringLiteral("~") + qstr(folder.substr(home.size()));
    return qstr(folder);
}

} // namespace

Setup::Setup(Screens& screens, bool quiet)
    : Screen(screens, kName, QStringLiteral("Setup"), 9765, 4740)
    , quiet_(quiet)
{
    placeLabel(this, "Label1", QString::fromLatin1(kExplanation), 150, 90, 9525, 675);
    place<QGroupBox>(this, "Frame1", 60, 840, 2655, 3825, QStringLiteral("Directory setup"));
    // Drive1 and Dir1 sit over Frame1 but belong to the screen.
    gameDrive_ = place<DriveList>(this, "Drive1", 180, 1140, 2415, 315);
    gameFolder_ = place<DirList>(this, "Dir1", 150, 1560, 2415, 3015);
    auto* frame2 = place<QGroupBox>(this, "Frame2", 2940, 840, 3015, 3825, QStringLiteral("Winzip Setup"));
    archiverDrive_ = place<DriveList>(frame2, "Drive2", 120, 330, 2745, 315);
    archiverFolder_ = place<DirList>(frame2, "Dir2", 120, 750, 2775, 3015);
    placeLabel(this, "Label2", QStringLiteral("Please enter your name/nick"), 6300, 960, 3135, 255);
    authorName_ = place<QLineEdit>(this, "Text1", 6300, 1320, 3135, 285);
    placeLabel(this, "Label4", QStringLiteral("Please enter your email address"), 6300, 1815, 3135, 255);
    authorEmail_ = place<QLineEdit>(this, "Text2", 6300, 2175, 3135, 285);
    placeLabel(this, "Label3", QStringLiteral("Please enter your web address"), 6300, 2670, 3135, 255);
    authorWeb_ = place<QLineEdit>(this, "Text3", 6300, 3030, 3135, 285);
    auto* command2 = place<QPushButton>(this, "Command2", 6660, 4020, 1095, 375, QStringLiteral("Cancel"));
    auto* command1 = place<QPushButton>(this, "Command1", 8040, 4020, 1185, 375, QStringLiteral("OK"));
    setCancelButton(command2);
    setDefaultButton(command1);
    // A larger window goes to the two folder lists, half each; the boxes on the right move along.
    stretch("Label1", {0, 0, 1, 0});
    stretch({"Frame1", "Dir1"}, {0, 0, 0.5, 1});
    stretch("Drive1", {0, 0, 0.5, 0});
    stretch("Frame2", {0.5, 0, 0.5, 1});
    stretch("Drive2", {0, 0, 1, 0});
    stretch("Dir2", {0, 0, 1, 1});
    stretch({"Label2", "Text1", "Label4", "Text2", "Label3", "Text3"}, {1, 0, 0, 0});
    stretch({"Command2", "Command1"}, {1, 1, 0, 0});

    for (DirList* dir : {gameFolder_, archiverFolder_})
        dir->reportError = [this](const fl::Error& error) { showError(error); };
    addInstalledGames();
    connect(gameDrive_, &DriveList::changed, this, [this] { driveChanged(gameDrive_, gameFolder_); });
    connect(archiverDrive_, &DriveList::changed, this, [this] { driveChanged(archiverDrive_, archiverFolder_); });
    connect(command1, &QPushButton::clicked, this, &Setup::ok);
    connect(command2, &QPushButton::clicked, this, &Setup::cancel);
}

void Setup::load()
{
    cfgExists_ = 0;
    if (!settingsPresentForSetup()) {
        openFirstGame();
        return;
    }
    const auto attempt = [this](auto work) {
        if (!quiet_)
            return guarded(work);
        try {
            work();
            return true;
        } catch (const fl::Error&) {
            return false;
        }
    };
    if (!attempt([&] { ReadSettings(state()); }))
        return;
    cfgExists_ = 1;
    // A stored folder that is gone leaves its list at the start directory.
    attempt([&] { gameFolder_->setPath(state().Baseq3Path); });
    gameDrive_->showDriveOf(gameFolder_->path());
    attempt([&] { archiverFolder_->setPath(state().WinzipPath); });
    authorName_->setText(qstr(state().AuthorName));
    authorEmail_->setText(qstr(state().AuthorEmail));
    authorWeb_->setText(qstr(state().AuthorWeb));
}

void Setup::addInstalledGames()
{
    try {
        const Machine& machine = screens().machine();
        games_ = installedGames(machine);
        for (const auto& game : games_) {
            const QString name = qstr(game.game);
            gameDrive_->addPlace(name + QStringLiteral(" (") + shownFolder(game.own, machine.home)
                                     + QStringLiteral(")"),
                                 name, game.own);
            // The installation is offered too (it is where the game's files are); choosing it
            // still saves the user's own folder, see ok().
            if (!game.installation.empty()) {
                gameDrive_->addPlace(name + QStringLiteral(" installation (") + qstr(game.installation)
                                         + QStringLiteral(", read-only)"),
                                     name + QStringLiteral(" installation"), game.installation);
            }
        }
    } catch (const fl::Error&) {
        // Without a home folder there are no installed games to offer; the roots remain.
        games_.clear();
    }
    gameDrive_->showDriveOf(gameFolder_->path());
}

void Setup::openFirstGame()
{
    // The first game of the drive list: its own folder when the game has been started, else its
    // installation's folder (OK saves the own folder then). Nothing is made before the user asks.
    for (const auto& game : games_) {
        for (const std::string& folder : {game.own, game.installation}) {
            if (folder.empty() || !folderExists(folder))
                continue;
            try {
                gameFolder_->setPath(folder);
            } catch (const fl::Error&) {
                continue; // unreadable: the start directory stays
            }
            gameDrive_->showDriveOf(folder);
            return;
        }
    }
}

QString Setup::gameChoiceHint() const
{
    QStringList names;
    for (int i = 0; i < gameDrive_->count(); ++i) {
        const std::string place = nameBytes(gameDrive_->itemData(i));
        for (const auto& game : games_) {
            if (game.own == place)
                names << QLatin1Char('"') + gameDrive_->itemText(i) + QLatin1Char('"');
        }
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("\n\nNothing needs unpacking: choose your game in the list above the folders, ")
           + names.join(QStringLiteral(" or ")) + QLatin1Char('.');
}

void Setup::driveChanged(DriveList* drive, DirList* dir)
{
    const std::string target = drive->drive();
    const bool opened = guarded([&] {
        // A game installed but never started has no folder of the user's own yet: made as the
        // game makes it on its first start.
        for (const auto& game : games_) {
            if (drive == gameDrive_ && game.own == target)
                createOwnFolder(game);
        }
        dir->setPath(target);
    });
    if (!opened)
        drive->showDriveOf(dir->path());
}

void Setup::ok()
{
    // The game's player models are read as the game reads them: loose, in its PK3s, and in the
    // installation's folder of a known layout.
    std::string gameFolder = gameFolder_->path();
    bool hasModels = false;
    if (!guarded([&] { hasModels = !screens().game(gameFolder)->files().playerModels().empty(); }))
        return;
    if (!hasModels) {
        messages().warn(this,
                        QStringLiteral("Cannot find model directories - have you unpacked pak0.pk3 or selected the "
                                       "correct directory?")
                            + gameChoiceHint(),
                        QStringLiteral("Directory error"));
        return;
    }
    // The installation's folder is the system's and read-only: the skin goes into the user's own
    // game folder, which the game reads over it.
    if (!guarded([&] { gameFolder = writableGameFolder(gameFolder, screens().machine()); }))
        return;
    const SettingsValues values{gameFolder, archiverFolder_->path(), authorName_->text().toStdString(),
                                authorEmail_->text().toStdString(), authorWeb_->text().toStdString()};
    if (!guarded([&] { WriteSettings(values); }))
        return;
    screens().handOver(*this, Screens::Next::Mainform);
}

void Setup::cancel()
{
    screens().handOver(*this, cfgExists_ == 1 ? Screens::Next::Mainform : Screens::Next::End);
}

} // namespace fl::ui
