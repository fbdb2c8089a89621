#pragma once

// The 3D preview of the skin being made, as one panel that a screen places where it needs it: on
// the image screen alone, on the Finish screen with the team switch and the icon button under it.

#include "base/Error.h"
#include "game/formats/Image.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QComboBox;
class QPushButton;

namespace fl {
class Game;
class PlayerAssembly;
} // namespace fl

namespace fl::ui {

class Preview;

class SkinPreviewPanel : public QWidget {
    Q_OBJECT
public:
    enum class Controls {
        None,        // the preview alone
        TeamsAndIcon // with "PreviewTeam" and "PreviewIcon" under it
    };
    // A panel of widthTwips x heightTwips (its controls included) at left/top on parent. It grows
    // with its place: the preview takes the room, the controls stay under it.
    SkinPreviewPanel(QWidget* parent, Controls controls, int left, int top, int widthTwips, int heightTwips);
    ~SkinPreviewPanel() override;

    // The parent's size widened to hold the panel right of its design, with a margin: the screen
    // grows to the right for the preview, and the design's controls keep their places.
    QSize parentSizeToHold() const;

    // Reads the model through the game, wearing the skin's .skin files (by default the model's own
    // default skin). Without a game (gameError says why) or when the model cannot be read, the preview
    // says why in one line and its screen works on. Without OpenGL nothing is read. The game
    // must outlive the panel or the next load().
    void load(std::shared_ptr<const Game> game, const std::string& gameError, const std::string& model,
              const std::string& skin = "default");
    // False when load() read no model.
    bool hasModel() const { return plainModel_ != nullptr; }
    // The model with pictures in place of the textures they are keyed by.
    void showPicked(const std::map<std::string, std::shared_ptr<const Image>>& picked);
    // Offers red and blue when the game has the skin's team variants (after they were written);
    // otherwise the switch stays on the plain skin.
    void offerTeams();
    // Renders the head of the plain skin as the game's menus show it into an icon file at path, at
    // the size of the model's own icon. Throws fl::Error naming path.
    void writeIcon(const std::string& path) const;

    Preview* preview() const { return preview_; }

signals:
    // The icon button was clicked.
    void iconWanted();
    // A team variant could not be read: the plain skin shows again.
    void failed(const fl::Error& error);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTeam();

    // Where the panel ends on its parent, in twips.
    int rightTwips_;
    Preview* preview_;
    QComboBox* team_ = nullptr;
    QPushButton* icon_ = nullptr;
    // The room under the preview that its controls take, and where their row stands, from the
    // panel's bottom edge: the preview alone grows with the panel.
    int controlsHeight_ = 0;
    int rowFromBottom_ = 0;

    std::shared_ptr<const Game> game_;
    std::string model_;
    std::string skin_;
    std::shared_ptr<const PlayerAssembly> plainModel_;
};

} // namespace fl::ui
