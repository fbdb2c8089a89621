#include "player/PlayerAssembly.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/formats/GameImage.h"
#include "game/formats/Skin.h"
#include "player/ImageCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace fl {

namespace {

// A game path without its extension, lower-cased: how picked images are matched.
std::string pathKey(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        path = path.substr(0, dot);
    return foldCase(path);
}

// The renderer picks the decoder by the name found, not by what the bytes are. The picture is
// held at most at the engine's largest texture side, shrunk as it is decoded.
std::optional<Image> decodeAsGame(const GameFileSystem& game, const GameFile& file)
{
    try {
        const auto kind = imageKindForName(file.name);
        if (!kind)
            return std::nullopt; // pcx and bmp are not read here; the game has none for player models
        DecodeLimits limits;
        limits.maxSide = kMaxTextureSide;
        return decodeImage(*kind, game.read(file.name), file.name, limits);
    } catch (const Error&) {
    }
    return std::nullopt;
}

// The same through the cache, keyed by the file that holds the picture (the PK3 or the loose file).
std::shared_ptr<const Image> decodeCached(const GameFileSystem& game, const GameFile& file, ImageCache* cache)
{
    if (!cache) {
        auto image = decodeAsGame(game, file);
        return image ? std::make_shared<const Image>(std::move(*image)) : nullptr;
    }
    try {
        const std::string holder = file.inPk3() ? file.pk3 : file.looseFile;
        return cache->get(holder + "|" + file.entry + "|" + file.name, fileStamp(holder), [&] {
            auto image = decodeAsGame(game, file);
            if (!image)
                throw Error("Decoding the image", file.name, "the game cannot read it");
            return std::move(*image);
        });
    } catch (const Error&) {
        return nullptr;
    }
}

Vec3 lerp(const Vec3& from, const Vec3& to, float t)
{
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
}

Vec3 normalised(const Vec3& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f)
        return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

bool hasFrame(const Md3Model& md3, int frame)
{
    return frame >= 0 && static_cast<std::size_t>(frame) < md3.frames.size();
}

// The frames the renderer draws a part's surfaces between: when either is not one of the model's
// frames it draws frame 0 alone, as R_AddMD3Surfaces does.
std::pair<int, int> drawableFrames(const Md3Model& md3, const FrameLerp& lerpFrames)
{
    if (!hasFrame(md3, lerpFrames.oldFrame) || !hasFrame(md3, lerpFrames.frame))
        return {0, 0};
    return {lerpFrames.oldFrame, lerpFrames.frame};
}

// The frame whose tags the renderer reads: one past the last is the last (R_GetTag). The engine
// reads before the tags for a negative one; frame 0 stands for that.
int tagFrame(const Md3Model& md3, int frame)
{
    if (frame < 0 || md3.frames.empty())
        return 0;
    return static_cast<std::size_t>(frame) < md3.frames.size() ? frame : static_cast<int>(md3.frames.size() - 1);
}

// The tag between two frames, as R_LerpTag gives it: origin and axes lerped, axes made unit
// length again. A missing tag is the identity.
Md3Tag lerpTag(const Md3Model& md3, const FrameLerp& lerpFrames, std::string_view name)
{
    Md3Tag result;
    const Md3Tag* from = md3.tag(tagFrame(md3, lerpFrames.oldFrame), name);
    const Md3Tag* to = md3.tag(tagFrame(md3, lerpFrames.frame), name);
    if (!from || !to)
        return result;
    const float front = 1.0f - lerpFrames.backLerp;
    result.name = to->name;
    result.origin = lerp(from->origin, to->origin, front);
    for (std::size_t i = 0; i < 3; ++i)
        result.axis[i] = normalised(lerp(from->axis[i], to->axis[i], front));
    return result;
}

// The .skin files the client game tries for a part, in its order (CG_FindClientModelFile and
// CG_FindClientHeadFile without a team name): the skin for the team ("default" outside team
// games); then in a team game the model's own team skin, otherwise the skin's plain one; then the
// same below characters/ (heads/ for the head).
std::vector<std::string> skinCandidates(const std::string& model, BodyPart part, const PlayerOptions& options)
{
    const std::string team = options.team.empty() ? "default" : options.team;
    const std::string name = bodyPartName(part);
    const bool head = part == BodyPart::Head;
    std::vector<std::string> out;
    for (const std::string& folder : {std::string(), std::string(head ? "heads/" : "characters/")}) {
        const std::string dir = std::string(kPlayerModelsFolder) + "/" + folder + model + "/";
        out.push_back(head ? dir + options.skin + "/" + skinFileName(name, team)
                           : dir + skinFileName(name, options.skin + "_" + team));
        out.push_back(dir + skinFileName(name, options.team.empty() ? options.skin : team));
    }
    return out;
}

std::string findSkinFile(const GameFileSystem& game, const std::string& model, BodyPart part,
                         const PlayerOptions& options)
{
    const auto candidates = skinCandidates(model, part, options);
    for (const auto& candidate : candidates)
        if (game.find(candidate))
            return candidate;
    // None there: the plain (or team) one is what the read below names as missing.
    return candidates[1];
}

// The machinegun, which every player holds at the start, and its barrel on the gun's tag_barrel.
constexpr const char* kWeaponModel = "models/weapons2/machinegun/machinegun.md3";
constexpr const char* kWeaponBarrel = "models/weapons2/machinegun/machinegun_barrel.md3";

// The first stage of the shader that draws an image file (not $lightmap or $whiteimage); the
// first stage when none does.
std::size_t firstFileStage(const DrawnShader& shader)
{
    for (std::size_t s = 0; s < shader.stageImages.size(); ++s)
        if (shader.definition.stages[s].source == StageImage::File && !shader.stageImages[s].empty())
            return s;
    return 0;
}

class TextureResolver {
public:
    TextureResolver(const GameFileSystem& game, const ShaderIndex& shaders, const PlayerOptions& options,
                    std::vector<std::shared_ptr<const Image>>& images, std::vector<DrawnShader>& drawn,
                    std::vector<std::string>& undrawn)
        : game_(game)
        , shaders_(shaders)
        , images_(images)
        , drawn_(drawn)
        , undrawn_(undrawn)
        , cache_(options.cache)
    {
        for (const auto& image : images_)
            bytes_ += image->rgba.size();
        for (const auto& [path, image] : options.pickedImages)
            picked_.emplace(pathKey(path), &image);
    }

    // A .skin value on surface (a shader of the scripts or an image path) as RE_RegisterSkin's
    // R_FindShader makes it. forModel: a shader name of the md3 itself, which the renderer
    // replaces with its default shader when the name finds nothing or the shader has errors.
    SurfaceTexture resolve(const std::string& surface, const std::string& skinValue, bool forModel = false)
    {
        SurfaceTexture texture;
        texture.skinValue = skinValue;
        DrawnShader shader;
        bool failed = false;
        if (const auto source = shaders_.findSource(skinValue)) {
            shader.definition =
                parseShaderDefinition(script(source->scriptPath), source->offset, shaderLookupName(skinValue));
            failed = shader.definition.failed;
            for (std::size_t i = 0; i < shader.definition.stages.size(); ++i) {
                std::vector<std::size_t> frames;
                std::string why;
                if (!stageImages(shader.definition.stages[i], frames, why)) {
                    note(surface + ": " + why + " (shader " + shader.definition.name + ")");
                    shader.definition.truncateAt(i);
                    failed = true;
                    break;
                }
                shader.stageImages.push_back(std::move(frames));
            }
            if (failed && !shader.definition.error.empty())
                note(surface + ": shader " + shader.definition.name + " stops at " + shader.definition.error);
            for (const auto& what : shader.definition.notDrawn)
                note(surface + ": " + what + " of shader " + shader.definition.name + " is not drawn here");
            shader.definition.finish();
        } else {
            std::string why;
            const auto image = resolveImage(skinValue, texture.source, why);
            if (!image) {
                if (!forModel)
                    note(surface + ": " + why);
                failed = true;
            } else {
                shader.definition = implicitImageShader(skinValue);
                shader.stageImages.push_back({*image});
            }
        }
        if (forModel && failed)
            return defaultTexture();
        if (shader.stageImages.empty())
            return texture; // nothing to draw, as in the game
        texture.kind = SurfaceTexture::Kind::Image;
        // The image named for the surface: that of the first stage that draws a file.
        const std::size_t first = firstFileStage(shader);
        texture.image = shader.stageImages[first].empty() ? 0 : shader.stageImages[first][0];
        if (texture.source.empty())
            texture.source = sourceOf(texture.image);
        texture.shader = drawn_.size();
        drawn_.push_back(std::move(shader));
        return texture;
    }

    static SurfaceTexture defaultTexture()
    {
        SurfaceTexture texture;
        texture.kind = SurfaceTexture::Kind::Default;
        return texture;
    }

private:
    void note(const std::string& line)
    {
        if (std::find(undrawn_.begin(), undrawn_.end(), line) == undrawn_.end())
            undrawn_.push_back(line);
    }

    const std::string& script(const std::string& path)
    {
        auto known = scripts_.find(path);
        if (known == scripts_.end()) {
            std::string text;
            try {
                text = game_.read(path, kMaxShaderScriptBytes);
            } catch (const Error&) {
            }
            known = scripts_.emplace(path, std::move(text)).first;
        }
        return known->second;
    }

    std::string sourceOf(std::size_t image) const
    {
        for (const auto& [key, index] : loaded_)
            if (index == image)
                return key.rfind("game:", 0) == 0     ? key.substr(5)
                       : key.rfind("picked:", 0) == 0 ? "picked"
                                                      : std::string();
        return std::string();
    }

    // The images a stage draws; false, with why, when one is missing (the shader ends there).
    bool stageImages(const ShaderStage& stage, std::vector<std::size_t>& frames, std::string& why)
    {
        if (stage.source != StageImage::File) {
            if (stage.source == StageImage::Video)
                note("videoMap is drawn white here");
            frames.push_back(whiteImage());
            return true;
        }
        for (const std::string& path : stage.images) {
            std::string source;
            const auto image = resolveImage(path, source, why);
            if (!image)
                return false;
            frames.push_back(*image);
        }
        if (frames.empty())
            why = "a stage without an image";
        return !frames.empty();
    }

    std::size_t whiteImage()
    {
        if (const auto known = loaded_.find("*white"); known != loaded_.end())
            return known->second;
        Image white;
        white.width = white.height = 8;
        white.rgba.assign(8 * 8 * 4, 255);
        return add("*white", std::make_shared<const Image>(std::move(white)));
    }

    // As R_FindImageFile: the path (one leading separator dropped, as the file system drops it)
    // with each image extension in turn; a file that is there but does not decode gives way to
    // the next name.
    std::optional<std::size_t> resolveImage(const std::string& path, std::string& source, std::string& why)
    {
        const std::string imagePath(openedGamePath(path));
        if (const auto p = picked_.find(pathKey(imagePath)); p != picked_.end()) {
            source = "picked";
            return add("picked:" + p->first, std::make_shared<const Image>(*p->second));
        }
        std::string undecodable;
        for (const std::string& candidate : imageCandidates(imagePath)) {
            const auto file = game_.find(candidate);
            if (!file)
                continue;
            const std::string key = "game:" + foldCase(file->name);
            if (const auto known = loaded_.find(key); known != loaded_.end()) {
                source = file->name;
                return known->second;
            }
            if (auto image = decodeCached(game_, *file, cache_)) {
                source = file->name;
                return add(key, std::move(image));
            }
            if (undecodable.empty())
                undecodable = file->name;
        }
        why = undecodable.empty() ? path + " is not in the game" : undecodable + " cannot be decoded";
        return std::nullopt;
    }

    std::size_t add(const std::string& key, std::shared_ptr<const Image> image)
    {
        if (const auto known = loaded_.find(key); known != loaded_.end())
            return known->second;
        // Past the model's budget a texture is halved until it fits in what is left.
        int times = 0;
        while (bytes_ + (image->rgba.size() >> (2 * times)) > kModelImageBytes && (image->width >> times) > 1
               && (image->height >> times) > 1)
            ++times;
        if (times > 0)
            image = std::make_shared<const Image>(halved(*image, times));
        bytes_ += image->rgba.size();
        images_.push_back(std::move(image));
        loaded_.emplace(key, images_.size() - 1);
        return images_.size() - 1;
    }

    const GameFileSystem& game_;
    const ShaderIndex& shaders_;
    std::vector<std::shared_ptr<const Image>>& images_;
    std::vector<DrawnShader>& drawn_;
    std::vector<std::string>& undrawn_;
    ImageCache* cache_;
    std::size_t bytes_ = 0;
    std::map<std::string, const Image*> picked_;
    std::map<std::string, std::size_t> loaded_;
    std::map<std::string, std::string> scripts_;
};

DrawnShader defaultDrawnShader()
{
    DrawnShader shader;
    shader.definition = engineDefaultShader();
    shader.stageImages.push_back({0});
    return shader;
}

} // namespace

Vec3 Placement::apply(const Vec3& local) const
{
    const Vec3 turned = rotate(local);
    return {origin[0] + turned[0], origin[1] + turned[1], origin[2] + turned[2]};
}

Vec3 Placement::rotate(const Vec3& local) const
{
    Vec3 out{};
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i)
            out[i] += local[k] * axis[k][i];
    return out;
}

Placement placeOnTag(const Placement& parent, const Md3Tag& tag)
{
    Placement child;
    child.origin = parent.apply(tag.origin);
    for (std::size_t i = 0; i < 3; ++i)
        child.axis[i] = parent.rotate(tag.axis[i]);
    return child;
}

FrameLerp animationFrames(const Animation& anim, int timeMs)
{
    // The game's own sums run in its virtual machine, where int arithmetic wraps; any numbers of
    // an animation.cfg are summed here in 64 bits and wrapped the same way. The frame that comes
    // out may be none of the model's: the renderer's checks (drawableFrames, tagFrame) answer for it.
    const auto wrapped = [](long long value) { return static_cast<int>(static_cast<std::uint32_t>(value)); };
    const auto frameAt = [&anim, &wrapped](long long step) {
        const long long first = anim.firstFrame;
        const long long count = anim.numFrames;
        const long long loop = anim.loopFrames;
        if (count <= 0)
            return anim.firstFrame;
        if (step >= count) {
            step -= count;
            step = loop != 0 ? step % loop + count - loop : count - 1;
        }
        return wrapped(anim.reversed ? first + count - 1 - step : first + step);
    };
    FrameLerp result;
    if (anim.frameLerp <= 0 || timeMs <= 0 || anim.numFrames <= 0) {
        result.oldFrame = result.frame = frameAt(0);
        return result;
    }
    const long long step = timeMs / anim.frameLerp;
    result.oldFrame = frameAt(step);
    result.frame = frameAt(step + 1);
    result.backLerp = 1.0f - static_cast<float>(timeMs % anim.frameLerp) / static_cast<float>(anim.frameLerp);
    return result;
}

Image engineDefaultImage()
{
    constexpr int kSize = 16;
    Image image;
    image.width = image.height = kSize;
    image.rgba.assign(kSize * kSize * 4, 32);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool border = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
            auto* p = image.rgba.data() + (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
            std::fill(p, p + 3, static_cast<std::uint8_t>(border ? 255 : 32));
            p[3] = 255;
        }
    return image;
}

PlayerAssembly PlayerAssembly::load(const GameFileSystem& game, const ShaderIndex& shaders, const std::string& model,
                                    const PlayerOptions& options)
{
    PlayerAssembly assembly;
    assembly.model_ = model;
    assembly.images_.push_back(std::make_shared<const Image>(engineDefaultImage()));
    assembly.shaders_ = std::make_shared<std::vector<DrawnShader>>();
    assembly.shaders_->push_back(defaultDrawnShader());
    const std::string cfg = playerModelPath(model) + "/animation.cfg";
    assembly.animations_ = readAnimationConfig(game.read(cfg), cfg);

    TextureResolver resolver(game, shaders, options, assembly.images_, *assembly.shaders_, assembly.undrawn_);
    for (const BodyPart part : kBodyParts) {
        const std::size_t i = index(part);
        const std::string md3 = playerModelPath(model) + "/" + bodyPartName(part) + ".md3";
        assembly.parts_[i] = readMd3(game.read(md3), md3);
        assembly.skinFiles_[i] = findSkinFile(game, model, part, options);
        const auto entries = readSkinText(game.read(assembly.skinFiles_[i]));
        for (const Md3Surface& surface : assembly.parts_[i].surfaces) {
            // The renderer takes the first entry whose lower-cased name is the surface's.
            const auto entry = std::find_if(entries.begin(), entries.end(), [&surface](const SkinEntry& e) {
                return !e.tag && foldCase(e.surface) == surface.name;
            });
            if (entry == entries.end())
                assembly.textures_[i].push_back(TextureResolver::defaultTexture());
            else
                assembly.textures_[i].push_back(resolver.resolve(surface.name, entry->shader));
        }
    }
    if (options.weapon) {
        // The gun hangs on the torso's tag_weapon, its barrel on the gun's tag_barrel; either
        // missing or unreadable leaves the hand empty, as the game draws no model it cannot load.
        try {
            const std::pair<const char*, const char*> pieces[] = {{kWeaponModel, "tag_weapon"},
                                                                  {kWeaponBarrel, "tag_barrel"}};
            std::vector<Attachment> weapon;
            for (const auto& [path, tag] : pieces) {
                if (!game.find(path))
                    break;
                Attachment piece;
                piece.md3 = readMd3(game.read(path), path);
                piece.tag = tag;
                for (const Md3Surface& surface : piece.md3.surfaces)
                    piece.textures.push_back(surface.shaders.empty()
                                                 ? TextureResolver::defaultTexture()
                                                 : resolver.resolve(surface.name, surface.shaders[0], true));
                weapon.push_back(std::move(piece));
            }
            assembly.weapon_ = std::move(weapon);
        } catch (const Error&) {
            assembly.weapon_.clear();
        }
    }
    return assembly;
}

PlayerAssembly PlayerAssembly::withPicked(const ShaderIndex& shaders, const std::map<std::string, Image>& picked) const
{
    std::map<std::string, std::shared_ptr<const Image>> shared;
    for (const auto& [path, image] : picked)
        shared.emplace(path, std::make_shared<const Image>(image));
    return withPicked(shaders, shared);
}

PlayerAssembly PlayerAssembly::withPicked(const ShaderIndex& shaders,
                                          const std::map<std::string, std::shared_ptr<const Image>>& picked) const
{
    // The model's own textures are shared with this assembly, not copied.
    PlayerAssembly assembly = *this;
    std::map<std::string, std::size_t> added;
    for (const auto& [path, image] : picked) {
        if (!image)
            continue;
        added.emplace(pathKey(path), assembly.images_.size());
        assembly.images_.push_back(image);
    }
    if (added.empty())
        return assembly;
    // Every stage image of that path draws the picture now.
    auto shadersCopy = std::make_shared<std::vector<DrawnShader>>(*shaders_);
    for (DrawnShader& shader : *shadersCopy) {
        for (std::size_t s = 0; s < shader.stageImages.size(); ++s) {
            const ShaderStage& stage = shader.definition.stages[s];
            for (std::size_t f = 0; f < shader.stageImages[s].size() && f < stage.images.size(); ++f) {
                if (const auto p = added.find(pathKey(openedGamePath(stage.images[f]))); p != added.end())
                    shader.stageImages[s][f] = p->second;
            }
        }
    }
    assembly.shaders_ = shadersCopy;
    const auto retexture = [&](SurfaceTexture& texture) {
        if (texture.kind == SurfaceTexture::Kind::None && !shaders.defines(texture.skinValue)) {
            // An image the game does not have yet: the picture is what it will draw.
            const auto p = added.find(pathKey(openedGamePath(texture.skinValue)));
            if (p == added.end())
                return;
            DrawnShader shader;
            shader.definition = implicitImageShader(texture.skinValue);
            shader.stageImages.push_back({p->second});
            texture.kind = SurfaceTexture::Kind::Image;
            texture.shader = shadersCopy->size();
            shadersCopy->push_back(std::move(shader));
        }
        if (texture.kind != SurfaceTexture::Kind::Image)
            return;
        const DrawnShader& shader = (*shadersCopy)[texture.shader];
        const std::size_t first = firstFileStage(shader);
        if (first < shader.stageImages.size() && !shader.stageImages[first].empty()
            && shader.stageImages[first][0] != texture.image) {
            texture.image = shader.stageImages[first][0];
            texture.source = "picked";
        }
    };
    for (auto& textures : assembly.textures_)
        for (SurfaceTexture& texture : textures)
            retexture(texture);
    for (auto& piece : assembly.weapon_)
        for (SurfaceTexture& texture : piece.textures)
            retexture(texture);
    return assembly;
}

Pose PlayerAssembly::pose(PreviewAnimation animation, int timeMs) const
{
    Anim legs = Anim::LegsIdle;
    Anim torso = Anim::TorsoStand;
    if (animation == PreviewAnimation::Run)
        legs = Anim::LegsRun;
    else if (animation == PreviewAnimation::Attack)
        torso = Anim::TorsoAttack;
    Pose pose;
    pose.shaderSeconds = timeMs * 0.001;
    if (animation == PreviewAnimation::Still)
        timeMs = 0;

    pose.frames[index(BodyPart::Lower)] = animationFrames(animations_[legs], timeMs);
    pose.frames[index(BodyPart::Upper)] = animationFrames(animations_[torso], timeMs);
    pose.placements[index(BodyPart::Upper)] =
        placeOnTag(pose.placements[index(BodyPart::Lower)],
                   lerpTag(part(BodyPart::Lower), pose.frames[index(BodyPart::Lower)], "tag_torso"));
    pose.placements[index(BodyPart::Head)] =
        placeOnTag(pose.placements[index(BodyPart::Upper)],
                   lerpTag(part(BodyPart::Upper), pose.frames[index(BodyPart::Upper)], "tag_head"));
    return pose;
}

namespace {

struct MeshPiece {
    const Md3Model& md3;
    const std::vector<SurfaceTexture>& textures;
    const FrameLerp& frames;
    const Placement& place;
    BodyPart part;
    bool weapon;
};

void addPiece(const MeshPiece& piece, PlayerMesh& mesh)
{
    const Md3Model& md3 = piece.md3;
    const auto [oldFrame, frame] = drawableFrames(md3, piece.frames);
    const float front = 1.0f - piece.frames.backLerp;
    for (std::size_t s = 0; s < md3.surfaces.size() && s < piece.textures.size(); ++s) {
        const SurfaceTexture& texture = piece.textures[s];
        if (texture.kind == SurfaceTexture::Kind::None)
            continue;
        const Md3Surface& surface = md3.surfaces[s];
        PlayerMesh::Batch batch;
        batch.image = texture.image;
        batch.shader = texture.kind == SurfaceTexture::Kind::Default ? 0 : texture.shader;
        batch.part = piece.part;
        batch.weapon = piece.weapon;
        batch.firstVertex = mesh.vertices.size() / PlayerMesh::kFloatsPerVertex;
        for (const auto& triangle : surface.triangles)
            for (const int v : triangle) {
                const Md3Vertex& a = surface.vertex(oldFrame, v);
                const Md3Vertex& b = surface.vertex(frame, v);
                const Vec3 position = piece.place.apply(lerp(a.position, b.position, front));
                const Vec3 normal = normalised(piece.place.rotate(lerp(a.normal, b.normal, front)));
                const auto& st = surface.texCoords[static_cast<std::size_t>(v)];
                mesh.vertices.insert(mesh.vertices.end(), {position[0], position[1], position[2], normal[0], normal[1],
                                                           normal[2], st[0], st[1]});
                for (std::size_t i = 0; i < 3; ++i) {
                    mesh.mins[i] = std::min(mesh.mins[i], position[i]);
                    mesh.maxs[i] = std::max(mesh.maxs[i], position[i]);
                }
            }
        batch.vertexCount = mesh.vertices.size() / PlayerMesh::kFloatsPerVertex - batch.firstVertex;
        if (batch.vertexCount > 0)
            mesh.batches.push_back(batch);
    }
}

} // namespace

void PlayerAssembly::buildMesh(const Pose& pose, PlayerMesh& mesh) const
{
    mesh.vertices.clear();
    mesh.batches.clear();
    mesh.shaders = shaders_;
    mesh.shaderSeconds = pose.shaderSeconds;
    constexpr float kBig = std::numeric_limits<float>::max();
    mesh.mins = {kBig, kBig, kBig};
    mesh.maxs = {-kBig, -kBig, -kBig};
    for (const BodyPart bodyPart : kBodyParts) {
        const std::size_t p = index(bodyPart);
        addPiece({parts_[p], textures_[p], pose.frames[p], pose.placements[p], bodyPart, false}, mesh);
    }
    if (pose.weapon && !weapon_.empty()) {
        // As CG_AddPlayerWeapon: the gun on the torso's tag in the torso's frames, drawn at its own
        // frame 0; the barrel on the gun's tag_barrel, not spinning while the gun does not fire.
        const std::size_t upper = index(BodyPart::Upper);
        Placement parent = pose.placements[upper];
        const Md3Model* parentModel = &parts_[upper];
        FrameLerp parentFrames = pose.frames[upper];
        const FrameLerp still;
        for (const Attachment& piece : weapon_) {
            const Placement place = placeOnTag(parent, lerpTag(*parentModel, parentFrames, piece.tag));
            addPiece({piece.md3, piece.textures, still, place, BodyPart::Upper, true}, mesh);
            parent = place;
            parentModel = &piece.md3;
            parentFrames = still;
        }
    }
    if (mesh.batches.empty())
        mesh.mins = mesh.maxs = Vec3{};
    // The renderer draws opaque surfaces first, then see-through and blended ones.
    const auto& shaders = *shaders_;
    std::stable_sort(mesh.batches.begin(), mesh.batches.end(), [&shaders](const auto& a, const auto& b) {
        return shaders[a.shader].definition.sort < shaders[b.shader].definition.sort;
    });
}

std::size_t PlayerAssembly::bytesHeld() const
{
    std::size_t bytes = sizeof(*this) + model_.size();
    for (const auto& image : images_)
        bytes += image->rgba.capacity();
    for (std::size_t p = 0; p < 3; ++p) {
        const Md3Model& md3 = parts_[p];
        bytes += md3.frames.capacity() * sizeof(Md3Frame) + md3.tags.capacity() * sizeof(Md3Tag);
        for (const Md3Surface& s : md3.surfaces)
            bytes += sizeof(Md3Surface) + s.triangles.capacity() * sizeof(s.triangles[0])
                     + s.texCoords.capacity() * sizeof(s.texCoords[0]) + s.vertices.capacity() * sizeof(Md3Vertex);
        bytes += textures_[p].capacity() * sizeof(SurfaceTexture) + skinFiles_[p].size();
    }
    for (const Attachment& piece : weapon_)
        for (const Md3Surface& s : piece.md3.surfaces)
            bytes += sizeof(Md3Surface) + s.triangles.capacity() * sizeof(s.triangles[0])
                     + s.texCoords.capacity() * sizeof(s.texCoords[0]) + s.vertices.capacity() * sizeof(Md3Vertex);
    bytes += shaders_->capacity() * sizeof(DrawnShader);
    return bytes;
}

PreviewCamera fitCamera(const PlayerMesh& mesh, float aspect)
{
    PreviewCamera camera;
    for (std::size_t i = 0; i < 3; ++i)
        camera.target[i] = 0.5f * (mesh.mins[i] + mesh.maxs[i]);
    const float height = mesh.maxs[2] - mesh.mins[2];
    const float width = std::max(mesh.maxs[1] - mesh.mins[1], mesh.maxs[0] - mesh.mins[0]);
    const float halfFov = 0.5f * camera.fovYDegrees * 3.14159265f / 180.0f;
    const float needed = std::max(height, width / std::max(aspect, 0.1f)) * 0.6f;
    camera.distance = std::max(needed / std::tan(halfFov), 1.0f) + 0.5f * width;
    return camera;
}

PreviewCamera headIconCamera(const PlayerAssembly& assembly, PlayerMesh& headMesh)
{
    // The head alone at the model's origin, frame 0, as CG_DrawHead draws it.
    const Md3Model& head = assembly.part(BodyPart::Head);
    Pose pose;
    PlayerMesh all;
    assembly.buildMesh(pose, all);
    headMesh = PlayerMesh{};
    headMesh.shaders = all.shaders;
    headMesh.shaderSeconds = all.shaderSeconds;
    headMesh.mins = all.mins;
    headMesh.maxs = all.maxs;
    for (const auto& batch : all.batches) {
        if (batch.part != BodyPart::Head)
            continue;
        auto copy = batch;
        copy.firstVertex = headMesh.vertices.size() / PlayerMesh::kFloatsPerVertex;
        const auto from =
            all.vertices.begin() + static_cast<std::ptrdiff_t>(batch.firstVertex * PlayerMesh::kFloatsPerVertex);
        headMesh.vertices.insert(headMesh.vertices.end(), from,
                                 from + static_cast<std::ptrdiff_t>(batch.vertexCount * PlayerMesh::kFloatsPerVertex));
        headMesh.batches.push_back(copy);
    }
    // The engine's bounds of a model are those of its frame 0 header.
    Vec3 mins{}, maxs{};
    if (!head.frames.empty()) {
        mins = head.frames[0].mins;
        maxs = head.frames[0].maxs;
    }
    const Vec3& offset = assembly.animations().headOffset;
    PreviewCamera camera;
    camera.fovYDegrees = 30;
    const float length = 0.7f * (maxs[2] - mins[2]);
    camera.distance = length / 0.268f + offset[0]; // 0.268: tan(15 degrees), half the field of view
    camera.target = {0, 0.5f * (mins[1] + maxs[1]) + offset[1], 0.5f * (mins[2] + maxs[2]) - offset[2]};
    return camera;
}

int modelIconSize(const GameFileSystem& game, const std::string& model, const std::string& skin)
{
    const auto file = game.findImage(playerModelPath(model) + "/" + iconFileName(skin));
    if (!file)
        return 64;
    const auto image = decodeAsGame(game, *file);
    return image && std::max(image->width, image->height) > 64 ? 128 : 64;
}

} // namespace fl
