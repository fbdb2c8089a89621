/*
 * Builds a panel that holds a Preview and, if asked, a row under it with a team combo box and an
 * icon button, all placed in twips. load() stores the game, model and skin, reads the plain
 * PlayerAssembly once, then lets offerTeams() set the switch and showTeam() show the plain or team
 * model. showPicked() and writeIcon() both work from that plain model, and do nothing or throw
 * when there is none. resizeEvent keeps the controls' height fixed so only the preview grows. With
 * Controls::None, team_ and icon_ stay null.
 */
#include "ui/SkinPreviewPanel.h"

#include "ui/Controls.h"
#include "ui/Preview.h"
#include "ui/PreviewRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenPreview.h"

#include "finish/TeamColours.h"
#include "game/Game.h"
#include "player/PlayerAssembly.h"

#include <QComboBox>
#include <QPushButton>
#include <QResizeEvent>

namespace fl::ui {

namespace {

// The team choices, in the switch's order: the plain skin, red, blue.
const char* const kTeamChoices[] = {"", "red", "blue"};

// The room right of the panel, in twips.
constexpr int kRightMargin = 120;

// The row of controls under the preview, in twips: its height and the gap above it.
constexpr int kControlsHeight = 345;
// With controls, a panel 4740 twips high gives the preview 4740 - 345 - 60 = 4335 twips and puts
// the row at 4395.
constexpr int kControlsGap = 60;

} // namespace

// rightTwips_ is the panel's right edge on the parent, kept for parentSizeToHold().
SkinPreviewPanel::SkinPreviewPanel(QWidget* parent, Controls controls, int left, int top, int widthTwips,
                                   int heightTwips)
    : QWidget(parent)
    , rightTwips_(left + widthTwips)
{
    setObjectName(QStringLiteral("SkinPreview"));
    placeInTwips(this, left, top, widthTwips, heightTwips);
    const int previewHeight = controls == Controls::None ? heightTwips : heightTwips - kControlsHeight - kControlsGap;
    preview_ = new Preview(this);
    placeInTwips(preview_, 0, 0, widthTwips, previewHeight);
    // Measured in pixels after placement, so resizeEvent can subtract it from the pixel height
    // without converting twips again.
    controlsHeight_ = height() - preview_->height();
    if (controls == Controls::None)
        return;

    const int row = previewHeight + kControlsGap;
    team_ = place<QComboBox>(this, "PreviewTeam", 0, row, 1500, kControlsHeight);
    team_->addItems({QStringLiteral("Plain"), QStringLiteral("Red team"), QStringLiteral("Blue team")});
    team_->setToolTip(QStringLiteral("The skin as team games show it, once its red and blue variants exist"));
    icon_ = place<QPushButton>(this, "PreviewIcon", 1620, row, 2580, kControlsHeight,
                               QStringLiteral("Icon from the preview"));
    icon_->setToolTip(QStringLiteral("Renders the head as the game's menus show it into the icon, and selects it "
                                     "in the list. An icon file already there is kept."));
    // The row's distance from the bottom edge, so a taller panel moves the row down rather than
    // stretching it.
    rowFromBottom_ = height() - team_->y();
    connect(team_, qOverload<int>(&QComboBox::currentIndexChanged), this, &SkinPreviewPanel::showTeam);
    connect(icon_, &QPushButton::clicked, this, &SkinPreviewPanel::iconWanted);
}

SkinPreviewPanel::~SkinPreviewPanel() = default;

QSize SkinPreviewPanel::parentSizeToHold() const
{
    // Only the width changes: the right edge plus the margin, converted at the parent's horizontal
    // DPI. The height stays the parent's own.
    return {twipsToPixels(rightTwips_ + kRightMargin, parentWidget()->logicalDpiX()), parentWidget()->height()};
}

void SkinPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    preview_->setGeometry(0, 0, width(), height() - controlsHeight_);
    // The casts give both pointers one type for the initializer list. The checks skip the controls
    // under Controls::None.
    for (QWidget* control : {static_cast<QWidget*>(team_), static_cast<QWidget*>(icon_)}) {
        if (control)
            control->move(control->x(), height() - rowFromBottom_);
    }
}

void SkinPreviewPanel::load(std::shared_ptr<const Game> game, const std::string& gameError, const std::string& model,
                            const std::string& skin)
{
    game_ = std::move(game);
    model_ = model;
    skin_ = skin;
    // Cleared first, so a failed read leaves no model from an earlier load and hasModel() turns
    // false.
    plainModel_.reset();
    // Without OpenGL the preview already says why it is empty; the model is not read for nothing.
    if (preview_->drawing() && !game_) {
        preview_->showUnavailable(QString::fromStdString(previewLine(gameError)));
    } else if (preview_->drawing()) {
        try {
            PlayerOptions options;
            options.skin = skin_;
            options.cache = &previewImages();
            plainModel_ = std::make_shared<const PlayerAssembly>(
                PlayerAssembly::load(game_->files(), game_->shaders(), model_, options));
        } catch (const fl::Error& error) {
            // The example game has no md3: the screen works on without the preview.
            preview_->showUnavailable(QString::fromStdString(previewLine(error)));
        }
    }
    // The icon needs a plain model to render, so the button follows whether one was read.
    if (icon_)
        icon_->setEnabled(plainModel_ != nullptr && preview_->drawing());
    // offerTeams runs first, so that a switch left on a team is reset before showTeam picks what
    // to show.
    offerTeams();
    showTeam();
}

void SkinPreviewPanel::showPicked(const std::map<std::string, std::shared_ptr<const Image>>& picked)
{
    if (!plainModel_ || !game_)
        return;
    // A new assembly is built and shown. plainModel_ keeps the stored one, so each later pick
    // starts again from the plain model.
    preview_->showModel(std::make_shared<const PlayerAssembly>(plainModel_->withPicked(game_->shaders(), picked)));
}

void SkinPreviewPanel::offerTeams()
{
    if (!team_)
        return;
    const bool teams = plainModel_ && game_ && teamVariantsExist(game_->files(), model_, skin_);
    // Setting index 0 emits currentIndexChanged when the index really changes, which runs showTeam
    // again.
    if (!teams)
        team_->setCurrentIndex(0);
    team_->setEnabled(teams);
}

void SkinPreviewPanel::showTeam()
{
    if (!plainModel_)
        return;
    // Without the switch, 0 means the plain model. Index 1 maps to "red" and 2 to "blue" in
    // kTeamChoices.
    const int choice = team_ ? team_->currentIndex() : 0;
    if (choice <= 0) {
        preview_->showModel(plainModel_);
        return;
    }
    try {
        PlayerOptions options;
        options.skin = skin_;
        options.team = kTeamChoices[choice];
        options.cache = &previewImages();
        preview_->showModel(std::make_shared<const PlayerAssembly>(
            PlayerAssembly::load(game_->files(), game_->shaders(), model_, options)));
    } catch (const fl::Error& error) {
        emit failed(error);
        // Back to index 0: the index-change signal then shows the plain model.
        team_->setCurrentIndex(0);
    }
}

void SkinPreviewPanel::writeIcon(const std::string& path) const
{
    if (!plainModel_ || !game_)
        throw Error("Writing the icon", path, "the preview has no model");
    // The size of the model's own icon: the skin's may be a file of the user's.
    writePreviewIcon(*plainModel_, modelIconSize(game_->files(), model_, "default"), path);
}

} // namespace fl::ui
