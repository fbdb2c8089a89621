#pragma once

// A player model put together as the engine's client game does it, for drawing outside the game:
// lower, upper and head md3 joined at tag_torso and tag_head, each surface textured as the
// renderer resolves the model's .skin files, and the vertices of a pose at any time of an
// animation. No drawing here: the mesh it gives is what a renderer uploads.

#include "game/EngineRules.h"
#include "game/formats/AnimationConfig.h"
#include "game/formats/Image.h"
#include "game/formats/Md3.h"
#include "game/formats/Shader.h"
#include "game/formats/ShaderDefinition.h"
#include "game/GameFileSystem.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fl {

class ImageCache;

// What the preview can play: the legs and the torso each run their own animation.
enum class PreviewAnimation { Idle, Run, Attack, Still };

// A surface's shader as the renderer draws it on a model: its stages, each with the images it
// draws (into PlayerAssembly::images(); animMap's frames in order).
struct DrawnShader {
    ShaderDefinition definition;
    std::vector<std::vector<std::size_t>> stageImages;
};

// How the renderer ends up texturing one surface.
struct SurfaceTexture {
    enum class Kind {
        Image,   // an image found (or picked) for it
        Default, // the .skin does not name the surface: the engine's default texture
        None,    // the .skin names an image that does not resolve: the surface is not drawn
    };
    Kind kind = Kind::None;
    std::string skinValue;  // what the .skin names for the surface; empty for Default
    std::string source;     // the game path the image came from, or "picked" for an override
    std::size_t image = 0;  // into PlayerAssembly::images() for Image and Default: its first stage's
    std::size_t shader = 0; // into PlayerAssembly::shaders() for Image and Default
};

struct PlayerOptions {
    std::string skin = "default";
    // "red" or "blue" for the team variant's .skin files; empty for the plain ones.
    std::string team;
    // The game's default weapon (the machinegun) in the hand, at the torso's tag_weapon.
    bool weapon = true;
    // Pictures the user has picked, by the game path they will have. They replace the image of any
    // surface whose .skin value (or shader's first stage) names that path, with or without its
    // extension, letter case ignored, whether the game has that file yet or not.
    std::map<std::string, Image> pickedImages;
    // Where the game's pictures are decoded once per file for the whole run; none: decoded here.
    ImageCache* cache = nullptr;
};

// The pixels (in bytes) a loaded model holds at most for its textures: each is held at most at
// the engine's largest side, and one that would go over is halved until it fits.
inline constexpr std::size_t kModelImageBytes = 128u << 20;

// A position and three axes (forward, left, up) in the game's coordinates: x forward, y left, z up.
struct Placement {
    Vec3 origin{};
    std::array<Vec3, 3> axis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

    Vec3 apply(const Vec3& local) const;  // a point of the part in the world
    Vec3 rotate(const Vec3& local) const; // a direction of the part in the world
};

// The part placed on a tag of its parent, as the client game's CG_PositionRotatedEntityOnTag does
// for a part that is not turned on its own.
Placement placeOnTag(const Placement& parent, const Md3Tag& tag);

// Two frames of one part and how far it is between them, as the renderer lerps them.
struct FrameLerp {
    int oldFrame = 0;
    int frame = 0;
    float backLerp = 0; // 1 draws oldFrame, 0 draws frame
};

// The frames of an animation timeMs after it started, as the client game's CG_RunLerpFrame steps
// them: after the last frame it loops over the looping frames, or holds the last one.
FrameLerp animationFrames(const Animation& anim, int timeMs);

struct Pose {
    std::array<FrameLerp, 3> frames{};
    std::array<Placement, 3> placements{};
    double shaderSeconds = 0; // the shaders' own clock, which runs in every animation
    bool weapon = true;       // draw the weapon, when the assembly has one
};

// Triangles ready to upload: per vertex x y z, normal x y z, s t. Batches of one image each.
struct PlayerMesh {
    static constexpr std::size_t kFloatsPerVertex = 8;
    struct Batch {
        std::size_t image = 0;
        std::size_t shader = 0; // into shaders
        std::size_t firstVertex = 0;
        std::size_t vertexCount = 0;
        BodyPart part = BodyPart::Lower; // the weapon's surfaces count as the torso's
        bool weapon = false;
    };
    std::vector<float> vertices;
    // In the order the renderer draws them: by their shaders' sort, then as the models list them.
    std::vector<Batch> batches;
    std::shared_ptr<const std::vector<DrawnShader>> shaders;
    double shaderSeconds = 0;
    Vec3 mins{};
    Vec3 maxs{};
};

// The engine's default texture (what it draws a surface with that the skin does not name): 16 by
// 16, dark grey with a white border, repeated.
Image engineDefaultImage();

class PlayerAssembly {
public:
    // Reads models/players/<model>/{lower,upper,head}.md3, animation.cfg and the skin's three .skin
    // files (found as the client game finds them, a team's falling back to the model's own team
    // skins), the shaders and images they name, and the default weapon. A missing or unreadable md3, .skin or
    // animation.cfg throws fl::Error (the game then draws another model); an image that does not resolve or decode only
    // leaves its surfaces undrawn.
    static PlayerAssembly load(const GameFileSystem& game, const ShaderIndex& shaders, const std::string& model,
                               const PlayerOptions& options = {});

    const std::string& model() const { return model_; }
    const Md3Model& part(BodyPart part) const { return parts_[index(part)]; }
    // One per surface of the part, in the md3's order.
    const std::vector<SurfaceTexture>& textures(BodyPart part) const { return textures_[index(part)]; }
    // Shared with the cache and with the assemblies made by withPicked: a picture is never copied.
    const std::vector<std::shared_ptr<const Image>>& images() const { return images_; }
    // Every surface's shader; shaders()[0] is the engine's default shader.
    const std::vector<DrawnShader>& shaders() const { return *shaders_; }
    // What is not drawn, one entry a surface or shader feature ("u_torso:
    // models/players/x/torso.tga cannot be decoded"), for the line under the preview.
    const std::vector<std::string>& undrawn() const { return undrawn_; }
    // The weapon in the hand, when the game has it: the machinegun and its barrel.
    bool hasWeapon() const { return !weapon_.empty(); }
    const AnimationConfig& animations() const { return animations_; }
    // The .skin file read for each part.
    const std::string& skinFile(BodyPart part) const { return skinFiles_[index(part)]; }

    // The same model with picked images (keyed as PlayerOptions::pickedImages) on the surfaces that
    // name them, and this assembly's own textures on the rest: re-textures a loaded model as the
    // user picks images, without reading the game again.
    PlayerAssembly withPicked(const ShaderIndex& shaders, const std::map<std::string, Image>& picked) const;
    PlayerAssembly withPicked(const ShaderIndex& shaders,
                              const std::map<std::string, std::shared_ptr<const Image>>& picked) const;

    Pose pose(PreviewAnimation animation, int timeMs) const;
    // The drawn surfaces in that pose; surfaces that draw nothing are left out.
    void buildMesh(const Pose& pose, PlayerMesh& mesh) const;

    // Bytes held: models, textures' pixels and the names.
    std::size_t bytesHeld() const;

private:
    static std::size_t index(BodyPart part) { return static_cast<std::size_t>(part); }

    std::string model_;
    std::array<Md3Model, 3> parts_;
    std::array<std::vector<SurfaceTexture>, 3> textures_;
    std::array<std::string, 3> skinFiles_;
    std::vector<std::shared_ptr<const Image>> images_; // images_[0] is the engine's default texture
    std::shared_ptr<std::vector<DrawnShader>> shaders_;
    std::vector<std::string> undrawn_;
    AnimationConfig animations_;
    struct Attachment {
        Md3Model md3;
        std::vector<SurfaceTexture> textures;
        std::string tag; // the tag of the piece before it (the torso for the first) it hangs on
    };
    std::vector<Attachment> weapon_;
};

// Where the camera stands for a view: looking along -x of the game (at the model's face) from
// distance in front of target, turned by yaw about the up axis and pitch above the horizon,
// with a vertical field of view in degrees.
struct PreviewCamera {
    Vec3 target{};
    float distance = 100;
    float yawDegrees = 0;
    float pitchDegrees = 0;
    float fovYDegrees = 30;
};

// The whole model in view from the front.
PreviewCamera fitCamera(const PlayerMesh& mesh, float aspect);

// The head as the game's status bar and menus draw it (CG_DrawHead): the head model alone, frame 0,
// centred on its bounds, far enough for 30 degrees to hold 1.4 times its height, moved by the
// animation.cfg's headoffset, seen from the front. The mesh holds the head only.
PreviewCamera headIconCamera(const PlayerAssembly& assembly, PlayerMesh& headMesh);

// The size of the model's own icon for the skin (64 or 128: a larger icon than 64 gives 128).
int modelIconSize(const GameFileSystem& game, const std::string& model, const std::string& skin);

} // namespace fl
