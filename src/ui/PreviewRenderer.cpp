/*
 * Draws a PlayerMesh with OpenGL, shaded stage by stage as the game's surface shaders describe.
 * Each stage of each surface becomes a pass. Its colours and texture coordinates are worked out on
 * the CPU each frame and packed into one streamed vertex buffer. initialise builds the program and
 * buffer once per context, and setImages uploads textures, reusing those of images it already
 * holds. draw clears the target, builds the passes and draws them twice, first for colour and then
 * for alpha coverage, and release frees everything while the context is current. The free
 * functions make an offscreen context to test for OpenGL, render a mesh into an image, or write a
 * head icon as TGA.
 */
#include "ui/PreviewRenderer.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/ShaderEval.h"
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

// No #version line: desktop OpenGL reads it as GLSL 1.10, OpenGL ES as GLSL ES 1.00. Colours and
// texture coordinates come per vertex from the stage's evaluation; the alpha test is done here, as
// the renderer's glAlphaFunc did it (0: none, 1: GT0, 2: LT128, 3: GE128).
const char* const kVertexShader = R"(
attribute vec3 position;
attribute vec4 colour;
attribute vec2 texCoord;
uniform mat4 mvp;
varying vec2 st;
varying vec4 tint;
void main()
{
    st = texCoord;
    tint = colour;
    gl_Position = mvp * vec4(position, 1.0);
}
)";

// coverage 0 writes the shaded colour, 1 writes alpha 1 and 2 writes the stage's own alpha. During
// the coverage pass, draw masks off the colour channels.
const char* const kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D image;
uniform float alphaTest;
uniform float coverage;
varying vec2 st;
varying vec4 tint;
void main()
{
    vec4 c = texture2D(image, st) * tint;
    if (alphaTest > 0.5 && alphaTest < 1.5 && c.a <= 0.0)
        discard;
    if (alphaTest > 1.5 && alphaTest < 2.5 && c.a >= 0.5)
        discard;
    if (alphaTest > 2.5 && c.a < 0.5)
        discard;
    if (coverage > 1.5)
        gl_FragColor = vec4(0.0, 0.0, 0.0, c.a);
    else if (coverage > 0.5)
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    else
        gl_FragColor = c;
}
)";

// Per vertex: x y z, r g b a, s t.
constexpr std::size_t kStageFloats = 9;

// The last case falls out of the switch to the shared return, which also covers any value outside
// the enum.
GLenum glFactor(BlendFactor factor)
{
    switch (factor) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::DstColor:
        return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturate:
        return GL_SRC_ALPHA_SATURATE;
    case BlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor:
        break;
    }
    return GL_ONE_MINUS_SRC_COLOR;
}

// Applied to a point from right to left: the target moves to the origin, the game's axes are
// swapped into view axes, then come yaw about the vertical, pitch, and a step back by the
// distance.
QMatrix4x4 viewMatrix(const PreviewCamera& camera)
{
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
    return view;
}

QMatrix4x4 viewProjection(const PreviewCamera& camera, int width, int height)
{
    QMatrix4x4 projection;
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    // The near plane is 5% of the distance but at least 0.5, and the far plane grows with the
    // distance: at a distance of 100 the range is 5 to 1400.
    projection.perspective(camera.fovYDegrees, aspect, std::max(camera.distance * 0.05f, 0.5f),
                           camera.distance * 4.0f + 1000.0f);
    return projection * viewMatrix(camera);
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
        // The surface takes the context's actual format, so the two match for makeCurrent.
        surface_.setFormat(context_.format());
        surface_.create();
        if (!surface_.isValid() || !context_.makeCurrent(&surface_)) {
            why = QStringLiteral("the OpenGL context cannot draw offscreen");
            return false;
        }
        return true;
    }
    // The context stays current until this object goes, so all drawing with it must finish within
    // its scope.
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
    // Resolves the GL functions from the current context, so this needs that context current.
    initializeOpenGLFunctions();
    if (!program_.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader)
        || !program_.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader)) {
        why = QStringLiteral("the preview's shaders do not build: ") + program_.log().simplified();
        return false;
    }
    // Locations are fixed to 0, 1 and 2 before linking, to match the setAttributeBuffer calls in
    // draw.
    program_.bindAttributeLocation("position", 0);
    program_.bindAttributeLocation("colour", 1);
    program_.bindAttributeLocation("texCoord", 2);
    if (!program_.link()) {
        why = QStringLiteral("the preview's shaders do not link: ") + program_.log().simplified();
        return false;
    }
    buffer_.create();
    // Stream usage, because draw fills the buffer again every frame.
    buffer_.setUsagePattern(QOpenGLBuffer::StreamDraw);
    return true;
}

void PreviewRenderer::setImages(const std::vector<std::shared_ptr<const Image>>& images)
{
    // A texture already uploaded for the same image object moves to its new index and is zeroed in
    // the old list, so only unused textures are deleted below. Example: old {A, B} and new {B, C}
    // keep B's texture at index 0, delete A's and upload C.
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
        // Rows are tightly packed RGBA bytes, so any width uploads without row padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Row 0 first: a texture coordinate t of 0 samples it, as in the game.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, images[i]->width, images[i]->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     images[i]->rgba.data());
        // The mipmapped minification filter needs the mipmaps; without them the texture could not
        // be sampled.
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
    // Depth writes are turned on before clearing, because the last pass may have left them off and
    // glClear obeys the mask.
    glViewport(0, 0, width, height);
    glClearColor(background.redF(), background.greenF(), background.blueF(), background.alphaF());
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // An empty mesh, or one with no shader list, shows only the background.
    if (mesh.batches.empty() || !mesh.shaders)
        return;

    // Each stage of each surface, worked out as the renderer does it this frame.
    ShadeInputs inputs;
    inputs.time = mesh.shaderSeconds;
    // The eye position in game coordinates: the inverse of the view matrix maps the view origin
    // back, for stages whose evaluation depends on the viewer.
    const QVector3D eye = viewMatrix(camera).inverted().map(QVector3D(0, 0, 0));
    inputs.viewOrigin = {eye.x(), eye.y(), eye.z()};
    std::vector<Pass> passes;
    // stageVertices_ is a member, so its capacity carries from frame to frame.
    stageVertices_.clear();
    std::vector<std::uint8_t> colours;
    std::vector<float> st;
    const auto& shaders = *mesh.shaders;
    for (const auto& batch : mesh.batches) {
        // A batch naming a shader outside the list is skipped.
        if (batch.shader >= shaders.size())
            continue;
        const DrawnShader& drawn = shaders[batch.shader];
        const StageVertices vertices{mesh.vertices.data() + batch.firstVertex * PlayerMesh::kFloatsPerVertex,
                                     batch.vertexCount, PlayerMesh::kFloatsPerVertex};
        inputs.portalRange = drawn.definition.portalRange;
        colours.resize(batch.vertexCount * 4);
        st.resize(batch.vertexCount * 2);
        // Only stages that have both a definition and images are drawn, and stages without frames
        // are skipped.
        for (std::size_t s = 0; s < drawn.stageImages.size() && s < drawn.definition.stages.size(); ++s) {
            const ShaderStage& stage = drawn.definition.stages[s];
            const auto& frames = drawn.stageImages[s];
            if (frames.empty())
                continue;
            stageColours(stage, vertices, inputs, colours.data());
            stageTexCoords(stage, vertices, inputs, st.data());
            const std::size_t frame = animationFrame(stage, inputs.time);
            // first is where this pass's own copy of the batch begins in the buffer. The frame
            // index is held to the last image: frame 5 with 3 images uses the third.
            passes.push_back({&drawn.definition, &stage, frames[std::min(frame, frames.size() - 1)],
                              static_cast<GLint>(stageVertices_.size() / kStageFloats),
                              static_cast<GLsizei>(batch.vertexCount)});
            for (std::size_t v = 0; v < batch.vertexCount; ++v) {
                const float* p = vertices.data + v * vertices.stride;
                // Colour bytes become 0 to 1, so 255 gives 1.0.
                stageVertices_.insert(stageVertices_.end(), {p[0], p[1], p[2], colours[v * 4] / 255.0f,
                                                             colours[v * 4 + 1] / 255.0f, colours[v * 4 + 2] / 255.0f,
                                                             colours[v * 4 + 3] / 255.0f, st[v * 2], st[v * 2 + 1]});
            }
        }
    }

    glEnable(GL_DEPTH_TEST);
    program_.bind();
    program_.setUniformValue("mvp", viewProjection(camera, width, height));
    program_.setUniformValue("image", 0);
    buffer_.bind();
    // The whole frame's vertices go up at once, and each pass draws its own range by first and
    // count.
    buffer_.allocate(stageVertices_.data(), static_cast<int>(stageVertices_.size() * sizeof(float)));
    constexpr int stride = static_cast<int>(kStageFloats * sizeof(float));
    program_.enableAttributeArray(0);
    program_.enableAttributeArray(1);
    program_.enableAttributeArray(2);
    // The offsets of 0, 3 and 7 floats match the layout x y z, r g b a, s t.
    program_.setAttributeBuffer(0, GL_FLOAT, 0, 3, stride);
    program_.setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(float), 4, stride);
    program_.setAttributeBuffer(2, GL_FLOAT, 7 * sizeof(float), 2, stride);
    glActiveTexture(GL_TEXTURE0);
    // The colours first, as the game draws them. The game's picture has no alpha: the alpha of the
    // drawing is the model's coverage instead, written after the colours: 1 where an opaque stage
    // draws, the stage's own alpha where one blends by it; additive and filtering stages leave it.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    program_.setUniformValue("coverage", 0.0f);
    drawPasses(passes, false);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    drawPasses(passes, true);
    // Restores writes on everywhere, LEQUAL depth and no blending, so the next clear and anything
    // else drawn in this context start from plain state.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    program_.disableAttributeArray(0);
    program_.disableAttributeArray(1);
    program_.disableAttributeArray(2);
    buffer_.release();
    program_.release();
}

void PreviewRenderer::drawPasses(const std::vector<Pass>& passes, bool coverage)
{
    for (const Pass& pass : passes) {
        // pass.image indexes textures_; a pass whose image is beyond the uploaded list is skipped.
        if (pass.image >= textures_.size())
            continue;
        const ShaderStage& stage = *pass.stage;
        if (coverage) {
            // In the coverage pass, opaque stages write alpha 1 and stages that blend by source
            // alpha add their own alpha. Other blended stages, such as additive ones, are left out
            // and keep what was already written.
            const bool byAlpha = stage.blend && stage.srcBlend == BlendFactor::SrcAlpha;
            if (stage.blend && !byAlpha)
                continue;
            program_.setUniformValue("coverage", byAlpha ? 2.0f : 1.0f);
        }
        // The model's triangles wind clockwise: the renderer's "cull front" culls what OpenGL
        // calls front faces.
        if (pass.shader->cull == CullFace::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(pass.shader->cull == CullFace::Front ? GL_FRONT : GL_BACK);
        }
        if (coverage && stage.blend) {
            glEnable(GL_BLEND);
            // The alpha comes out as src + dst × (1 − src): 0.5 drawn over 0.5 gives 0.75.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else if (stage.blend && !coverage) {
            glEnable(GL_BLEND);
            glBlendFunc(glFactor(stage.srcBlend), glFactor(stage.dstBlend));
        } else {
            glDisable(GL_BLEND);
        }
        // The coverage pass writes no depth, so it tests against the depth the colour pass left
        // and covers the same surfaces.
        glDepthMask(stage.depthWrite && !coverage ? GL_TRUE : GL_FALSE);
        glDepthFunc(stage.depthEqual ? GL_EQUAL : GL_LEQUAL);
        program_.setUniformValue("alphaTest", static_cast<float>(stage.alphaTest));
        glBindTexture(GL_TEXTURE_2D, textures_[pass.image]);
        // Wrap is set for each stage, because one texture can serve a stage that clamps and
        // another that repeats.
        const GLint wrap = stage.clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glDrawArrays(GL_TRIANGLES, pass.first, pass.count);
    }
}

void PreviewRenderer::release()
{
    if (!textures_.empty())
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    textures_.clear();
    uploaded_.clear();
    buffer_.destroy();
    // With its shaders removed, the program needs initialise again before another draw.
    program_.removeAllShaders();
}

QString openGlUnavailableReason()
{
    // A context is made and dropped only to find out whether one can be made.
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
    // A depth attachment, because draw enables the depth test.
    QOpenGLFramebufferObject target(size, QOpenGLFramebufferObject::Depth);
    if (!target.isValid() || !target.bind()) {
        why = QStringLiteral("the OpenGL context has no framebuffer to draw into");
        return {};
    }
    PreviewRenderer renderer;
    if (!renderer.initialise(why))
        return {};
    renderer.setImages(assembly.images());
    // A transparent background, so the picture's alpha is the model's coverage alone.
    renderer.draw(mesh, camera, size.width(), size.height(), QColor(0, 0, 0, 0));
    QImage picture = target.toImage().convertToFormat(QImage::Format_RGBA8888);
    // Textures, buffer and program are freed here while the offscreen context is still current; it
    // goes at the end of scope.
    renderer.release();
    target.release();
    return picture;
}

QImage renderHeadIcon(const PlayerAssembly& assembly, int size, QString& why)
{
    PlayerMesh head;
    // headIconCamera fills head with the mesh to draw and returns the camera that frames it.
    const PreviewCamera camera = headIconCamera(assembly, head);
    return renderPreviewImage(assembly, head, camera, QSize(size, size), why);
}

void writePreviewIcon(const PlayerAssembly& assembly, int size, const std::string& path)
{
    QString why;
    const QImage picture = renderHeadIcon(assembly, size, why);
    // A null picture means a step failed, and why holds the reason.
    if (picture.isNull())
        throw Error("render the icon", path, why.toStdString());
    Image image;
    image.width = picture.width();
    image.height = picture.height();
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = picture.constScanLine(y);
        // Scanlines can be padded, so each row is copied on its own, 4 bytes per pixel.
        std::copy(row, row + image.width * 4, image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 4);
    }
    writeBytes(path, encodeTga(image));
}

} // namespace fl::ui
