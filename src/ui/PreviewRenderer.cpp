#include "ui/PreviewRenderer.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/formats/Tga.h"

#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QVector3D>

#include <cmath>
#include <memory>

namespace fl::ui {

namespace {

// No #version line: desktop OpenGL reads it as GLSL 1.10, OpenGL ES as GLSL ES 1.00.
const char* const kVertexShader = R"(
attribute vec3 position;
attribute vec3 normal;
attribute vec2 texCoord;
uniform mat4 mvp;
uniform vec3 lightDir;
uniform float ambient;
uniform float directed;
varying vec2 st;
varying float light;
void main()
{
    st = texCoord;
    light = min(ambient + directed * max(dot(normal, lightDir), 0.0), 1.0);
    gl_Position = mvp * vec4(position, 1.0);
}
)";

const char* const kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D image;
varying vec2 st;
varying float light;
void main()
{
    gl_FragColor = vec4(texture2D(image, st).rgb * light, 1.0);
}
)";

// The engine's light for an entity drawn without a world (R_SetupEntityLighting): 150 ambient and
// directed, plus the minimum 32 it adds to every model, out of 255.
constexpr float kAmbient = 182.0f / 255.0f;
constexpr float kDirected = 150.0f / 255.0f;

QMatrix4x4 viewProjection(const PreviewCamera& camera, int width, int height)
{
    QMatrix4x4 projection;
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    projection.perspective(camera.fovYDegrees, aspect, std::max(camera.distance * 0.05f, 0.5f),
                           camera.distance * 4.0f + 1000.0f);
    QMatrix4x4 view;
    view.translate(0, 0, -camera.distance);
    view.rotate(camera.pitchDegrees, 1, 0, 0);
    view.rotate(camera.yawDegrees, 0, 1, 0);
    // The game's x forward (towards the viewer), y left (the viewer's right), z up.
    const QMatrix4x4 gameToView(0, 1, 0, 0, //
                                0, 0, 1, 0, //
                                1, 0, 0, 0, //
                                0, 0, 0, 1);
    view *= gameToView;
    view.translate(-camera.target[0], -camera.target[1], -camera.target[2]);
    return projection * view;
}

// A context made current on an offscreen surface for as long as it lives.
class OffscreenContext {
public:
    bool make(QString& why)
    {
        if (!context_.create()) {
            why = QStringLiteral("no OpenGL context can be made on this display");
            return false;
        }
        surface_.setFormat(context_.format());
        surface_.create();
        if (!surface_.isValid() || !context_.makeCurrent(&surface_)) {
            why = QStringLiteral("the OpenGL context cannot draw offscreen");
            return false;
        }
        return true;
    }
    ~OffscreenContext()
    {
        if (context_.isValid())
            context_.doneCurrent();
    }

private:
    QOpenGLContext context_;
    QOffscreenSurface surface_;
};

} // namespace

bool PreviewRenderer::initialise(QString& why)
{
    initializeOpenGLFunctions();
    if (!program_.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program_.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader)) {
        why = QStringLiteral("the preview's shaders do not build: ") + program_.log().simplified();
        return false;
    }
    program_.bindAttributeLocation("position", 0);
    program_.bindAttributeLocation("normal", 1);
    program_.bindAttributeLocation("texCoord", 2);
    if (!program_.link()) {
        why = QStringLiteral("the preview's shaders do not link: ") + program_.log().simplified();
        return false;
    }
    buffer_.create();
    buffer_.setUsagePattern(QOpenGLBuffer::StreamDraw);
    return true;
}

void PreviewRenderer::setImages(const std::vector<std::shared_ptr<const Image>>& images)
{
    std::vector<GLuint> textures(images.size(), 0);
    for (std::size_t i = 0; i < images.size(); ++i) {
        for (std::size_t k = 0; k < uploaded_.size(); ++k) {
            if (uploaded_[k] == images[i] && textures_[k] != 0) {
                textures[i] = textures_[k];
                textures_[k] = 0; // taken over
                break;
            }
        }
    }
    for (const GLuint unused : textures_) {
        if (unused != 0)
            glDeleteTextures(1, &unused);
    }
    textures_ = std::move(textures);
    uploaded_ = images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (textures_[i] != 0)
            continue;
        glGenTextures(1, &textures_[i]);
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Row 0 first: a texture coordinate t of 0 samples it, as in the game.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, images[i]->width, images[i]->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     images[i]->rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

void PreviewRenderer::draw(const PlayerMesh& mesh, const PreviewCamera& camera, int width, int height,
                           const QColor& background)
{
    glViewport(0, 0, width, height);
    glClearColor(background.redF(), background.greenF(), background.blueF(), background.alphaF());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (mesh.batches.empty())
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The game draws a model's surfaces one-sided (a shader's default "cull front"): its triangles
    // wind clockwise, so it culls what OpenGL calls front faces.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glDisable(GL_BLEND);

    program_.bind();
    program_.setUniformValue("mvp", viewProjection(camera, width, height));
    program_.setUniformValue("lightDir", QVector3D(0.45f, 0.3f, 0.9f).normalized());
    program_.setUniformValue("ambient", kAmbient);
    program_.setUniformValue("directed", kDirected);
    program_.setUniformValue("image", 0);

    buffer_.bind();
    buffer_.allocate(mesh.vertices.data(), static_cast<int>(mesh.vertices.size() * sizeof(float)));
    constexpr int stride = static_cast<int>(PlayerMesh::kFloatsPerVertex * sizeof(float));
    program_.enableAttributeArray(0);
    program_.enableAttributeArray(1);
    program_.enableAttributeArray(2);
    program_.setAttributeBuffer(0, GL_FLOAT, 0, 3, stride);
    program_.setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(float), 3, stride);
    program_.setAttributeBuffer(2, GL_FLOAT, 6 * sizeof(float), 2, stride);
    glActiveTexture(GL_TEXTURE0);
    for (const auto& batch : mesh.batches) {
        if (batch.image >= textures_.size())
            continue;
        glBindTexture(GL_TEXTURE_2D, textures_[batch.image]);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.firstVertex), static_cast<GLsizei>(batch.vertexCount));
    }
    program_.disableAttributeArray(0);
    program_.disableAttributeArray(1);
    program_.disableAttributeArray(2);
    buffer_.release();
    program_.release();
}

void PreviewRenderer::release()
{
    if (!textures_.empty())
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    textures_.clear();
    uploaded_.clear();
    buffer_.destroy();
    program_.removeAllShaders();
}

QString openGlUnavailableReason()
{
    OffscreenContext context;
    QString why;
    return context.make(why) ? QString() : why;
}

QImage renderPreviewImage(const PlayerAssembly& assembly, const PlayerMesh& mesh, const PreviewCamera& camera,
                          QSize size, QString& why)
{
    OffscreenContext context;
    if (!context.make(why))
        return {};
    QOpenGLFramebufferObject target(size, QOpenGLFramebufferObject::Depth);
    if (!target.isValid() || !target.bind()) {
        why = QStringLiteral("the OpenGL context has no framebuffer to draw into");
        return {};
    }
    PreviewRenderer renderer;
    if (!renderer.initialise(why))
        return {};
    renderer.setImages(assembly.images());
    renderer.draw(mesh, camera, size.width(), size.height(), QColor(0, 0, 0, 0));
    QImage picture = target.toImage().convertToFormat(QImage::Format_RGBA8888);
    renderer.release();
    target.release();
    return picture;
}

QImage renderHeadIcon(const PlayerAssembly& assembly, int size, QString& why)
{
    PlayerMesh head;
    const PreviewCamera camera = headIconCamera(assembly, head);
    return renderPreviewImage(assembly, head, camera, QSize(size, size), why);
}

void writePreviewIcon(const PlayerAssembly& assembly, int size, const std::string& path)
{
    QString why;
    const QImage picture = renderHeadIcon(assembly, size, why);
    if (picture.isNull())
        throw Error("render the icon", path, why.toStdString());
    Image image;
    image.width = picture.width();
    image.height = picture.height();
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = picture.constScanLine(y);
        std::copy(row, row + image.width * 4,
                  image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 4);
    }
    writeBytes(path, encodeTga(image));
}

} // namespace fl::ui
