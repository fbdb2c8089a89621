#pragma once

// The 3D preview: the player model drawn as the game draws it, animated, turned with the mouse
// (drag), zoomed with the wheel and put back with a double-click. Where no OpenGL context can be
// made it is one line of text saying why, and nothing else changes.

#include "player/PlayerAssembly.h"
#include "ui/PreviewRenderer.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWindow>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

namespace fl::ui {

// The drawing itself, a window of its own that Preview holds in a container. It draws straight
// into its window: an OpenGL widget draws into a framebuffer of its own from which the whole
// top-level window is then put together again every frame, which on a software OpenGL costs more
// than the drawing.
class PreviewView : public QOpenGLWindow {
    Q_OBJECT
public:
    PreviewView();
    ~PreviewView() override;

    void showModel(std::shared_ptr<const PlayerAssembly> assembly);
    void setAnimation(PreviewAnimation animation);
    PreviewAnimation animation() const { return animation_; }
    const PreviewCamera& camera() const { return camera_; }
    void resetCamera();
    // The colour around the model (a window has no palette: Preview passes its own).
    void setBackground(const QColor& colour);
    // Shows or hides the weapon in the model's hand.
    void setWeaponShown(bool shown);
    bool weaponShown() const { return weaponShown_; }

signals:
    // The context was made but cannot draw the preview.
    void failed(const QString& why);

protected:
    bool event(QEvent* event) override;
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void releaseGl();

    std::shared_ptr<const PlayerAssembly> assembly_;
    PreviewAnimation animation_ = PreviewAnimation::Idle;
    PreviewRenderer renderer_;
    PlayerMesh mesh_;
    PreviewCamera camera_;
    bool ready_ = false;
    bool imagesStale_ = false;
    bool cameraUnfitted_ = false;
    QColor background_;
    bool weaponShown_ = true;
    QElapsedTimer clock_;
    QTimer frames_;
    QPoint lastMouse_;
};

class Preview : public QWidget {
    Q_OBJECT
public:
    explicit Preview(QWidget* parent = nullptr);

    // Shows the model (null: nothing). Safe to call without OpenGL.
    void showModel(std::shared_ptr<const PlayerAssembly> assembly);
    void setAnimation(PreviewAnimation animation);
    // Gives up drawing for good and says in one line why (a model that cannot be loaded).
    void showUnavailable(const QString& why) { showEmpty(why); }

    // False when the preview is the line saying why it is empty.
    bool drawing() const { return view_ != nullptr; }
    QString emptyReason() const;
    // The line naming what is not drawn as the game draws it; empty when all is.
    QString undrawnText() const;
    PreviewView* view() const { return view_; }
    // The container that holds view() among the widgets (null when not drawing).
    QWidget* viewHolder() const { return viewHolder_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showEmpty(const QString& why);

    PreviewView* view_ = nullptr;
    QWidget* viewHolder_ = nullptr; // the container of view_
    QComboBox* animationChoice_ = nullptr;
    QCheckBox* weaponChoice_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QLabel* undrawnLine_ = nullptr; // what the preview cannot draw as the game does
    std::shared_ptr<const PlayerAssembly> assembly_;
};

// The widget as it is on the screen with the model of every preview in it: a widget's grab leaves
// out what is drawn in a window of its own.
QImage grabWithPreviews(QWidget* widget);

} // namespace fl::ui
