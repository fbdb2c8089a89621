#pragma once

// Draws a player mesh with OpenGL as the game's renderer draws a player: each surface's shader
// stage by stage with the stage's blending, alpha test, depth settings and the shader's culling,
// colours and texture coordinates worked out per vertex every frame as the renderer does (lit by
// the engine's light for a model without a world), images mipmapped, uploaded in the rows the game
// holds.
// The shaders keep to GLSL 1.20 / GLSL ES 1.00 and no vertex array objects, so that Mesa's
// software renderer and OpenGL ES 2 draw them.

#include "player/PlayerAssembly.h"

#include <QColor>
#include <QImage>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace fl::ui {

class PreviewRenderer : protected QOpenGLFunctions {
public:
    PreviewRenderer() = default;
    PreviewRenderer(const PreviewRenderer&) = delete;
    PreviewRenderer& operator=(const PreviewRenderer&) = delete;
    ~PreviewRenderer() = default;

    // In the current context. False, with why, when the shaders do not build.
    bool initialise(QString& why);
    // Uploads the model's images; the current context must be the one initialised. A picture
    // uploaded for the images before (the same shared picture) keeps its texture: picking an image
    // uploads that one alone.
    void setImages(const std::vector<std::shared_ptr<const Image>>& images);
    // Draws into the bound framebuffer of width by height pixels, cleared with background.
    void draw(const PlayerMesh& mesh, const PreviewCamera& camera, int width, int height, const QColor& background);
    // Frees what the context holds; the context must be current.
    void release();

private:
    // One stage of one surface: its vertices in this frame's buffer.
    struct Pass {
        const ShaderDefinition* shader;
        const ShaderStage* stage;
        std::size_t image;
        GLint first;
        GLsizei count;
    };
    void drawPasses(const std::vector<Pass>& passes, bool coverage);

    QOpenGLShaderProgram program_;
    QOpenGLBuffer buffer_{QOpenGLBuffer::VertexBuffer};
    std::vector<GLuint> textures_;
    std::vector<std::shared_ptr<const Image>> uploaded_; // the picture of each texture
    std::vector<float> stageVertices_;                   // this frame's vertices, stage after stage
};

// Why no OpenGL context can be made here (for the one line the preview shows instead), or an empty
// text when one can.
QString openGlUnavailableReason();

// Renders the mesh offscreen into a picture of size pixels, top row first, background transparent.
// Returns a null image, with why, when there is no OpenGL.
QImage renderPreviewImage(const PlayerAssembly& assembly, const PlayerMesh& mesh, const PreviewCamera& camera,
                          QSize size, QString& why);

// The picture of the model's head as the game's menus show it: size by size pixels, transparent
// around the head. A null image, with why, when there is no OpenGL.
QImage renderHeadIcon(const PlayerAssembly& assembly, int size, QString& why);

// Writes the head picture as icon_<skin>.tga in the form the engine reads (type 2, 32 bits, first
// row at the bottom) to path. Throws fl::Error naming path when there is no OpenGL or it cannot
// be written.
void writePreviewIcon(const PlayerAssembly& assembly, int size, const std::string& path);

} // namespace fl::ui
