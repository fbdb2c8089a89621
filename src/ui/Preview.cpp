/*
 * Runs the 3D player preview in two layers. PreviewView is an OpenGL window that owns a
 * PreviewRenderer and redraws the current PlayerAssembly on each timer tick. Preview is the widget
 * that holds the view in a window container, next to the animation and weapon controls, and
 * forwards model and control changes to it. When OpenGL cannot be had at construction, or the view
 * emits failed, Preview removes the drawing parts and leaves one line of text. The view's GL
 * resources live from initializeGL until the surface or the context goes away, and ready_ guards
 * every use of them in between.
 */
#include "ui/Preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace fl::ui {

namespace {

// A frame every 16 ms while the model moves: the game's own 60 frames a second, and no more than
// a display shows.
constexpr int kFrameMs = 16;

} // namespace

PreviewView::PreviewView()
{
    setObjectName(QStringLiteral("PreviewView"));
    QSurfaceFormat format = requestedFormat();
    // A 24-bit depth buffer, because the renderer enables the depth test and clears depth every
    // frame.
    format.setDepthBufferSize(24);
    setFormat(format);
    frames_.setInterval(kFrameMs);
    // A precise timer keeps the ticks close to 16 ms; a coarse timer may drift by a few percent of
    // the interval.
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // A window that is not on the screen (its screen hidden) draws nothing.
        // Painted at this tick: update() would wait for the platform's idle time first (5 ms on
        // X11), a quarter of the frame rate on a software renderer.
        if (isExposed())
            QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
    });
    // clock_ gives the animation time passed to pose(); setAnimation restarts it.
    clock_.start();
}

PreviewView::~PreviewView()
{
    // Frees the textures, buffer and program while the context can still be made current.
    releaseGl();
    // The context outlives this part of the widget: it must not call back into it.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

void PreviewView::releaseGl()
{
    // Whichever comes first does the work: the surface event, the context's aboutToBeDestroyed or
    // the destructor. ready_ makes the later calls return here.
    if (!ready_ || !context())
        return;
    // Cleared before makeCurrent, so the renderer counts as released even when makeCurrent fails.
    ready_ = false;
    // Without its window the context has nothing to be current on; what it held goes with it.
    if (!context()->makeCurrent(this))
        return;
    renderer_.release();
    doneCurrent();
}

bool PreviewView::event(QEvent* event)
{
    // The window's surface goes before the context (the screen closed): free while it is there.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        releaseGl();
    return QOpenGLWindow::event(event);
}

void PreviewView::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void PreviewView::showModel(std::shared_ptr<const PlayerAssembly> assembly)
{
    // A new model needs its images uploaded at the next paint and a fresh camera. setAnimation
    // then starts or stops the frame timer, since assembly_ may have changed to or from null.
    assembly_ = std::move(assembly);
    imagesStale_ = true;
    resetCamera();
    setAnimation(animation_);
}

void PreviewView::setAnimation(PreviewAnimation animation)
{
    animation_ = animation;
    clock_.restart();
    if (assembly_ && animation_ != PreviewAnimation::Still)
        frames_.start();
    else
        frames_.stop();
    update();
}

void PreviewView::resetCamera()
{
    // A window not laid out yet has no shape to fit the model to: the first frame fits it.
    cameraUnfitted_ = width() < 1 || height() < 1;
    // The fit uses the still pose at time 0, so the camera does not depend on where the animation
    // was. Example: a 320 by 400 window gives an aspect of 0.8.
    if (assembly_ && !cameraUnfitted_) {
        PlayerMesh still;
        assembly_->buildMesh(assembly_->pose(PreviewAnimation::Still, 0), still);
        camera_ = fitCamera(still, static_cast<float>(width()) / static_cast<float>(std::max(height(), 1)));
    } else {
        // With no model, or no size yet, the default camera is used.
        camera_ = PreviewCamera{};
    }
    update();
}

void PreviewView::setWeaponShown(bool shown)
{
    weaponShown_ = shown;
    update();
}

void PreviewView::initializeGL()
{
    QString why;
    // Without a valid context, failed is emitted and ready_ stays false, so paintGL draws nothing
    // and Preview puts up the reason.
    if (!context() || !context()->isValid()) {
        emit failed(QStringLiteral("no OpenGL context can be made on this display"));
        return;
    }
    // Tying the context's teardown to releaseGl frees the GL objects even when the context goes
    // before this window.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &PreviewView::releaseGl);
    if (!renderer_.initialise(why)) {
        emit failed(why);
        return;
    }
    ready_ = true;
    // A model set before the context existed gets its images uploaded at the first paint.
    imagesStale_ = true;
}

void PreviewView::paintGL()
{
    if (!ready_)
        return;
    // Textures are uploaded here, with the context current, and not in showModel.
    if (imagesStale_) {
        renderer_.setImages(assembly_ ? assembly_->images() : std::vector<std::shared_ptr<const Image>>{});
        imagesStale_ = false;
    }
    // A model that arrived while the window had no size gets its camera fitted now that width and
    // height are known.
    if (cameraUnfitted_)
        resetCamera();
    if (assembly_) {
        // The time since the last setAnimation, in milliseconds, picks the frame. The weapon
        // switch overrides what pose chose.
        Pose pose = assembly_->pose(animation_, static_cast<int>(clock_.elapsed()));
        pose.weapon = weaponShown_;
        assembly_->buildMesh(pose, mesh_);
    } else
        mesh_ = PlayerMesh{};
    // width() and height() are logical pixels, while the viewport needs physical ones: 200 by 300
    // at a ratio of 1.5 draws 300 by 450.
    const qreal scale = devicePixelRatio();
    renderer_.draw(mesh_, camera_, static_cast<int>(width() * scale), static_cast<int>(height() * scale), background_);
}

void PreviewView::mousePressEvent(QMouseEvent* event)
{
    lastMouse_ = event->position().toPoint();
}

void PreviewView::mouseMoveEvent(QMouseEvent* event)
{
    // Only a drag with the left button turns the model. Each pixel is half a degree: a 40-pixel
    // drag to the right adds 20 degrees of yaw. Pitch stays within -89 to 89 degrees.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - lastMouse_;
    lastMouse_ = at;
    camera_.yawDegrees += 0.5f * static_cast<float>(moved.x());
    camera_.pitchDegrees = std::clamp(camera_.pitchDegrees + 0.5f * static_cast<float>(moved.y()), -89.0f, 89.0f);
    update();
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent*)
{
    resetCamera();
}

void PreviewView::wheelEvent(QWheelEvent* event)
{
    // One notch (120) brings the model about 10% nearer.
    const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
    // Two notches forward multiply the distance by 0.81; scrolling back gives negative notches and
    // moves the camera away. The distance is held between 5 and 2000.
    camera_.distance = std::clamp(camera_.distance * std::pow(0.9f, notches), 5.0f, 2000.0f);
    update();
}

Preview::Preview(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Probes with an offscreen context before making any window, so a display without OpenGL gets
    // only the text line.
    const QString why = openGlUnavailableReason();
    if (!why.isEmpty()) {
        showEmpty(why);
        return;
    }
    view_ = new PreviewView;
    view_->setBackground(palette().color(QPalette::Window));
    // The container puts the view into the widget tree and owns it from here on.
    viewHolder_ = QWidget::createWindowContainer(view_, this);
    viewHolder_->setObjectName(QStringLiteral("PreviewViewHolder"));
    viewHolder_->setMinimumSize(160, 200);
    animationChoice_ = new QComboBox(this);
    animationChoice_->setObjectName(QStringLiteral("PreviewAnimation"));
    animationChoice_->addItem(tr("Idle"), static_cast<int>(PreviewAnimation::Idle));
    animationChoice_->addItem(tr("Run"), static_cast<int>(PreviewAnimation::Run));
    animationChoice_->addItem(tr("Attack"), static_cast<int>(PreviewAnimation::Attack));
    animationChoice_->addItem(tr("Still"), static_cast<int>(PreviewAnimation::Still));
    weaponChoice_ = new QCheckBox(tr("Weapon"), this);
    weaponChoice_->setObjectName(QStringLiteral("PreviewWeapon"));
    // Checked matches the view's own default of showing the weapon.
    weaponChoice_->setChecked(true);
    undrawnLine_ = new QLabel(this);
    undrawnLine_->setObjectName(QStringLiteral("PreviewUndrawn"));
    undrawnLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until showModel finds something that is not drawn.
    undrawnLine_->hide();
    auto* controls = new QHBoxLayout;
    controls->addWidget(animationChoice_, 1);
    controls->addWidget(weaponChoice_);
    layout->addWidget(viewHolder_, 1);
    layout->addLayout(controls);
    layout->addWidget(undrawnLine_);
    connect(weaponChoice_, &QCheckBox::toggled, this, [this](bool shown) {
        if (view_)
            view_->setWeaponShown(shown);
    });
    // Each item's data holds its PreviewAnimation value, so the list order is independent of the
    // enum's order.
    connect(animationChoice_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (view_)
            view_->setAnimation(static_cast<PreviewAnimation>(animationChoice_->itemData(index).toInt()));
    });
    // failed comes from initializeGL, after the context was made.
    connect(view_, &PreviewView::failed, this, [this](const QString& reason) { showEmpty(reason); });
}

void Preview::showEmpty(const QString& why)
{
    if (viewHolder_) {
        // The container owns the view.
        viewHolder_->hide();
        // deleteLater rather than delete: showEmpty can run inside the view's own failed signal,
        // emitted from its initializeGL.
        viewHolder_->deleteLater();
        viewHolder_ = nullptr;
        view_ = nullptr;
    }
    // Each control is removed at most once. Its pointer is set to null, so setAnimation and the
    // lambdas that test the pointers see that it is gone.
    const auto drop = [](auto*& control) {
        if (control) {
            control->hide();
            control->deleteLater();
            control = nullptr;
        }
    };
    drop(animationChoice_);
    drop(weaponChoice_);
    drop(undrawnLine_);
    // Called again, only the text changes.
    if (!emptyLine_) {
        emptyLine_ = new QLabel(this);
        emptyLine_->setObjectName(QStringLiteral("PreviewEmpty"));
        emptyLine_->setWordWrap(true);
        layout()->addWidget(emptyLine_);
    }
    emptyLine_->setText(tr("No preview: %1.").arg(why));
}

void Preview::changeEvent(QEvent* event)
{
    // Keeps the background the colour of the window after a palette change, such as a theme
    // switch.
    if (event->type() == QEvent::PaletteChange && view_)
        view_->setBackground(palette().color(QPalette::Window));
    QWidget::changeEvent(event);
}

void Preview::showModel(std::shared_ptr<const PlayerAssembly> assembly)
{
    // Kept here even when there is no view; without OpenGL the undrawn line is gone too, so
    // nothing more happens.
    assembly_ = std::move(assembly);
    if (view_)
        view_->showModel(assembly_);
    if (!undrawnLine_)
        return;
    // One line, however much is not drawn: the full list in its tooltip.
    QStringList undrawn;
    if (assembly_)
        for (const auto& line : assembly_->undrawn())
            undrawn << QString::fromStdString(line);
    undrawnLine_->setVisible(!undrawn.isEmpty());
    const QString text = tr("Not drawn: %1").arg(undrawn.join(QStringLiteral("; ")));
    undrawnLine_->setToolTip(undrawn.join(QStringLiteral("\n")));
    // Elided to the widget's width, with at least 200 pixels. The full text is kept in the
    // fullText property for undrawnText.
    undrawnLine_->setText(undrawnLine_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(width(), 200)));
    undrawnLine_->setProperty("fullText", text);
}

QString Preview::undrawnText() const
{
    // Empty while the line is hidden, which is when everything is drawn.
    return undrawnLine_ && !undrawnLine_->isHidden() ? undrawnLine_->property("fullText").toString() : QString();
}

void Preview::setAnimation(PreviewAnimation animation)
{
    if (!animationChoice_)
        return;
    const int index = animationChoice_->findData(static_cast<int>(animation));
    animationChoice_->setCurrentIndex(index);
    view_->setAnimation(animation);
}

QString Preview::emptyReason() const
{
    return emptyLine_ ? emptyLine_->text() : QString();
}

QImage grabWithPreviews(QWidget* widget)
{
    // The grab leaves the containers blank; each view's framebuffer is painted over its place
    // below.
    QImage picture = widget->grab().toImage();
    QList<Preview*> previews = widget->findChildren<Preview*>();
    if (auto* self = qobject_cast<Preview*>(widget))
        previews.append(self);
    QPainter painter(&picture);
    for (const Preview* preview : previews) {
        QWidget* holder = preview->viewHolder();
        // Each holder's position is mapped into widget's coordinates. The framebuffer, in physical
        // pixels, is drawn scaled into the holder's logical size.
        if (holder && holder->isVisible())
            painter.drawImage(QRect(holder->mapTo(widget, QPoint()), holder->size()),
                              preview->view()->grabFramebuffer());
    }
    return picture;
}

} // namespace fl::ui
