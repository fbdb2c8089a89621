#include "ui/Mainform.h"

#include "ui/Screens.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "check/Check.h"
#include "finish/Packaging.h"
#include "game/GameFileSystem.h"
#include "settings/Settings.h"
#include "skins/TemplateMaker.h"
#include "wizard/WizardNames.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <map>
#include <vector>

namespace fl::ui {

namespace {

const char* const kInPk3 = "in the game's PK3 files";
const char* const kInInstallation = "in the game's installation folder";
const char* const kNoModelFiles =
    "not a player model: the game has no head.md3, upper.md3 or lower.md3 and no default skins for it";

// The wizard's template for the model, relative to the start directory.
std::string templatePath(const std::string& model)
{
    return joinPath("cfgfiles", model + ".cfg");
}

// A folder below models/players that the wizard cannot make a skin for: the game has no model
// files there (only images, as for the textures of other models) and no template describes it.
bool unusableModel(const GameFileSystem& game, const std::string& model)
{
    return findFile(templatePath(model)).empty() && !hasModelFiles(game, model);
}

// Creates the folder and the missing ones above it, from the top down so that a failure names
// the first folder that could not be made.
void createFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    for (std::string path = folder; !path.empty() && path != "/" && !folderExists(path); path = parentFolder(path))
        missing.push_back(path);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        createFolder(*it);
}

} // namespace

bool skinNameChangesPath(const QString& name)
{
    for (const QChar c : name) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

namespace {

// Makes or renews the model's template where needed, from the opened game when there is one;
// gives why none could be made, or nothing.
std::string makeTemplate(const WizardState& s, Screens& screens, const GameFileSystem* game)
{
    // The model's own files give its template when none is there, and renew one this program made
    // from another game's files; a template a person wrote or changed is kept.
    if (game)
        return makeModelTemplate(*game, s.ModelName, "cfgfiles", false).reason;
    Machine machine;
    try {
        machine = screens.machine();
    } catch (const Error&) {
        // No home folder: the game folder stands alone.
        machine.home.clear();
    }
    const TemplateResult made = templateOnDemand(resolvePath(s.Baseq3Path), machine, s.ModelName, "cfgfiles");
    return made.reason;
}

// Why the game cannot carry the skin name (a player's settings, bot entries, the 63-character
// paths), one sentence a rule, then how to mend it; empty when it can.
QString nameRefusal(const std::string& model, const std::string& skin)
{
    const std::vector<Finding> findings = checkSkinName(model, skin);
    QStringList rules;
    QStringList fixes;
    for (const Finding& finding : findings) {
        QString rule = qstr(finding.rule);
        QString fix = qstr(finding.fix);
        if (!rule.isEmpty())
            rule[0] = rule[0].toUpper();
        if (!fix.isEmpty())
            fix[0] = fix[0].toUpper();
        rules << rule + QLatin1Char('.');
        if (!fixes.contains(fix + QLatin1Char('.')))
            fixes << fix + QLatin1Char('.');
    }
    if (rules.isEmpty())
        return {};
    return rules.join(QLatin1Char('\n')) + QLatin1Char('\n') + fixes.join(QLatin1Char('\n'));
}

} // namespace

Mainform::Mainform(Screens& screens)
    : Screen(screens, kName, QStringLiteral("Quake 3 Arena Fennerlode - Model selection"), 7515, 4740)
{
    // The trailing blanks here and in the warnings below are the program's own, kept on purpose.
    placeLabel(this, "Label1",
               QStringLiteral("To link skin image files to a Quake 3 model, first select the model from the list "
                              "shown.  If the player model directories are not shown, you will need to run the "
                              "setup program again.  "),
               210, 210, 3585, 915);
    placeLabel(this, "Label2", QStringLiteral("Model:"), 210, 1320, 555, 255);
    selectedModel_ = placeLabel(this, "selectedmodel", QString::fromLatin1(kNoneSelected), 840, 1320, 2955, 255);
    placeLabel(this, "Label3", QStringLiteral("You need to give your skin a name:"), 180, 1920, 3615, 315);
    skinName_ = place<QLineEdit>(this, "Text1", 150, 2340, 3645, 315);
    auto* command2 = place<QPushButton>(this, "Command2", 180, 3960, 1095, 465, QStringLiteral("Cancel"));
    auto* runsetup = place<QPushButton>(this, "runsetup", 1440, 3960, 1125, 465, QStringLiteral("Re-run Setup"));
    auto* command1 = place<QPushButton>(this, "Command1", 2670, 3960, 1095, 465, QStringLiteral("Next >>"));
    place<QGroupBox>(this, "Frame1", 4230, 210, 3075, 4365, QStringLiteral("Model selection"));
    // Dir1 sits over Frame1 but belongs to the screen.
    modelFolders_ = place<DirList>(this, "Dir1", 4380, 510, 2745, 3915);
    // Escape does nothing on this screen: Cancel ends the program.
    setDefaultButton(command1);
    // A larger window goes to the model list; the buttons stay at the bottom.
    stretch({"Command2", "runsetup", "Command1"}, {0, 1, 0, 0});
    stretch({"Frame1", "Dir1"}, {0, 0, 1, 1});

    modelFolders_->reportError = [this](const fl::Error& error) { showError(error); };
    connect(modelFolders_, &DirList::changed, this, &Mainform::DeriveModelName);
    connect(command1, &QPushButton::clicked, this, &Mainform::next);
    connect(command2, &QPushButton::clicked, this, [this] { Screen::screens().handOver(*this, Screens::Next::End); });
    connect(runsetup, &QPushButton::clicked, this, &Mainform::runSetup);
}

void Mainform::load()
{
    WizardState& s = state();
    if (!guarded([&] { ReadSettings(s); })) {
        handToSetup();
        return;
    }
    // The models the game has, loose or only in its PK3s (or in its installation's folder). A
    // stored installation's folder (from an earlier version) is never written: the skin goes
    // into the user's own folder.
    std::vector<PlayerModel> models;
    std::vector<std::string> unusable;
    if (!guarded([&] {
            s.Baseq3Path = writableGameFolder(s.Baseq3Path, screens().machine());
            const auto opened = screens().game();
            const GameFileSystem& game = opened->files();
            models = game.playerModels();
            for (const auto& model : models) {
                if (unusableModel(game, model.name))
                    unusable.push_back(model.name);
            }
        })) {
        handToSetup();
        return;
    }
    const std::string playerPath = resolvePath(playerFolder(s));
    if (models.empty() && !folderExists(playerPath)) {
        showError(Error("Opening the player model folders", playerPath, systemReason(ENOENT)));
        handToSetup();
        return;
    }
    playerPath_ = playerPath;
    playerPathLength_ = playerPath_.size();

    // The models that the game folder does not hold on disk are listed as the game sees them;
    // so are the folders above them, which a game folder that was never used lacks.
    std::map<std::string, QString> virtualFolders;
    const std::string gameFolder = normalFolder(s.Baseq3Path);
    for (std::string folder = playerPath; folder != gameFolder && isUnderFolder(folder, gameFolder);
         folder = parentFolder(folder))
        virtualFolders.emplace(folder, QString::fromLatin1(kInPk3));
    for (const auto& model : models) {
        virtualFolders.emplace(joinPath(playerPath, model.name),
                               QString::fromLatin1(model.onlyInPk3() ? kInPk3 : kInInstallation));
    }
    modelFolders_->setVirtualFolders(std::move(virtualFolders));
    std::map<std::string, QString> unusableFolders;
    for (const auto& model : unusable)
        unusableFolders.emplace(joinPath(playerPath, model), QString::fromLatin1(kNoModelFiles));
    modelFolders_->setUnusableFolders(std::move(unusableFolders));

    // A model that is not there (such as "None Selected" after Setup ran again) opens the list at
    // the player folder, as no model does.
    std::string folder = joinPath(playerPath, s.ModelName);
    const auto isModel = [&](const std::string& name) {
        return std::any_of(models.begin(), models.end(), [&](const PlayerModel& m) { return m.name == name; });
    };
    if (s.ModelName.empty() || (!folderExists(folder) && !isModel(s.ModelName)))
        folder = playerPath;
    if (!guarded([&] { modelFolders_->setPath(folder); })) {
        handToSetup();
        return;
    }
    skinName_->setText(qstr(s.SkinName));
}

void Mainform::handToSetup()
{
    // The failure has been shown once; Setup's own opening would meet it again.
    screens().handOver(*this, Screens::Next::SetupAfterError);
}

void Mainform::DeriveModelName()
{
    const std::string& P = modelFolders_->path();
    const std::size_t L = P.size();
    const bool F = P.find("players") != std::string::npos;
    std::size_t n = 0;
    if (L > playerPathLength_) {
        n = L - playerPathLength_ - 1;
        setForeColor(selectedModel_, kBlack);
    }
    std::string modelName = n > 0 ? P.substr(L - n) : std::string();
    if (L <= playerPathLength_) {
        modelName = kNoneSelected;
        setForeColor(selectedModel_, kRed);
    }
    state().ModelName = modelName;
    if (F)
        selectedModel_->setText(qstr(modelName));
}

void Mainform::next()
{
    WizardState& s = state();
    const std::string& P = modelFolders_->path();
    const std::size_t L = P.size();
    const bool F = P.find("players") != std::string::npos;
    if (F && L > playerPathLength_) {
        s.ModelCfgPath = templatePath(s.ModelName);
        // The game, for the questions below; one that cannot be read asks none, and the next
        // screens say why.
        std::shared_ptr<const Game> opened;
        try {
            opened = screens().game();
        } catch (const fl::Error&) {
        }
        const GameFileSystem* game = opened ? &opened->files() : nullptr;
        if (game && notAModel(*game)) {
            s.SkinName = skinName_->text().toStdString();
            return;
        }
        const std::string whyNoTemplate = makeTemplate(s, screens(), game);
        const bool found = !findFile(s.ModelCfgPath).empty();
        s.SkinName = skinName_->text().toStdString();
        if (!found) {
            messages().warn(this,
                            QStringLiteral("Error encountered while trying to open ") + qstr(s.ModelCfgPath)
                                + QStringLiteral("\n\nNo template could be made from the model's files: ")
                                + qstr(whyNoTemplate),
                            QStringLiteral("Model config file not found"));
        } else if (s.SkinName.empty()) {
            messages().warn(this, QStringLiteral("Please type a name for your skin "), QStringLiteral("No name"));
        } else if (skinNameChangesPath(skinName_->text())) {
            // The name becomes part of file names in the game's folders.
            messages().warn(this,
                            QStringLiteral("The skin name cannot contain \\ / : * ? \" < > | or control characters."),
                            QStringLiteral("Invalid name"));
        } else if (const QString refusal = nameRefusal(s.ModelName, s.SkinName); !refusal.isEmpty()) {
            messages().warn(this, refusal, QStringLiteral("Invalid name"));
        } else if (game && !useNameAgain(*game)) {
            // The author chooses another name.
            skinName_->setFocus();
            skinName_->selectAll();
        } else if (folderExists(P) || guarded([&] { createFolders(P); })) {
            // A model that only the game's PK3s (or its installation) hold gets its folder in
            // the game folder here: the skin's files go there.
            screens().handOver(*this, Screens::Next::Addimage);
        }
    } else if (L <= playerPathLength_) {
        messages().warn(this, QStringLiteral("Please select a model "), QStringLiteral("No model"));
    }
}

bool Mainform::useNameAgain(const GameFileSystem& game)
{
    const WizardState& s = state();
    SkinNameUse use;
    bool pk3 = false;
    try {
        use = skinNameUse(game, s.ModelName, s.SkinName);
        pk3 = skinPk3Exists(s);
    } catch (const fl::Error&) {
        // Skins that cannot be read cannot collide; the next screens say why.
        return true;
    }
    if (use.models.empty())
        return true;
    const auto listed = [](const std::vector<std::string>& items) {
        QString text;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                text += i + 1 == items.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
            text += qstr(items[i]);
        }
        return text;
    };
    QStringList with;
    if (use.bots.size() == 1)
        with << QStringLiteral("a bot");
    else if (!use.bots.empty())
        with << QString::number(use.bots.size()) + QStringLiteral(" bots");
    if (pk3)
        with << qstr(pk3FileName(s.SkinName));
    const QString text = qstr(s.SkinName) + QStringLiteral(" is already a skin of ") + listed(use.models)
                         + (with.isEmpty() ? QString() : QStringLiteral(", with ") + with.join(QStringLiteral(" and ")))
                         + QStringLiteral(": use it again for ") + qstr(s.ModelName) + QLatin1Char('?');
    // Return keeps the author on this screen, to choose another name.
    return messages().ask(this, text, QStringLiteral("Skin name in use"),
                          {QStringLiteral("Use it again"), QStringLiteral("Choose another name")}, 1)
           == 0;
}

bool Mainform::notAModel(const GameFileSystem& game)
{
    const WizardState& s = state();
    // A folder inside a model is told apart where its template is looked for.
    if (s.ModelName.find('/') != std::string::npos)
        return false;
    bool unusable = false;
    try {
        unusable = unusableModel(game, s.ModelName);
    } catch (const fl::Error&) {
        // A model that cannot be read now is reported where the template is made from it.
        return false;
    }
    if (unusable) {
        messages().warn(this,
                        qstr(s.ModelName)
                            + QStringLiteral(" is not a player model: the game has no model files for it (no "
                                             "head.md3, upper.md3 or lower.md3, no default skins), so no skin can "
                                             "be made for it. Choose another model; the list shows such folders "
                                             "greyed."),
                        QStringLiteral("Not a player model"));
    }
    return unusable;
}

void Mainform::runSetup()
{
    screens().handOver(*this, Screens::Next::Setup);
}

} // namespace fl::ui
