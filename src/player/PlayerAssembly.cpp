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

struct PartFiles {
    std::string md3;
    std::string skin;
};

PartFiles partFiles(const std::string& model, BodyPart part, const PlayerOptions& options)
{
    const std::string folder = playerModelPath(model) + "/";
    const std::string name = bodyPartName(part);
    std::string skin;
    if (options.team.empty())
        skin = skinFileName(name, options.skin);
    else if (part == BodyPart::Head)
        // The client game takes a team head from the skin's own folder.
        skin = options.skin + "/" + skinFileName(name, options.team);
    else
        skin = skinFileName(name, options.skin + "_" + options.team);
    return {folder + name + ".md3", folder + skin};
}

class TextureResolver {
public:
    TextureResolver(const GameFileSystem& game, const ShaderIndex& shaders, const PlayerOptions& options,
                    std::vector<std::shared_ptr<const Image>>& images)
        : game_(game), shaders_(shaders), images_(images), cache_(options.cache)
    {
        for (const auto& image : images_)
            bytes_ += image->rgba.size();
        for (const auto& [path, image] : options.pickedImages)
            picked_.emplace(pathKey(path), &image);
    }

    SurfaceTexture resolve(const std::string& skinValue)
    {
        SurfaceTexture texture;
        texture.skinValue = skinValue;
        // A shader from the scripts draws its first image stage; any other value is an image path.
        std::string imagePath = skinValue;
        if (shaders_.defines(skinValue)) {
            const auto stage = shaders_.findImage(skinValue);
            if (!stage)
                return texture;
            imagePath = stage->map;
        }
        if (const auto p = picked_.find(pathKey(imagePath)); p != picked_.end()) {
            texture.kind = SurfaceTexture::Kind::Image;
            texture.source = "picked";
            texture.image = add("picked:" + p->first, std::make_shared<const Image>(*p->second));
            return texture;
        }
        // As R_LoadImage: a file that is there but does not decode gives way to the next name.
        for (const std::string& candidate : imageCandidates(imagePath)) {
            const auto file = game_.find(candidate);
            if (!file)
                continue;
            const std::string key = "game:" + foldCase(file->name);
            if (const auto known = loaded_.find(key); known != loaded_.end()) {
                texture.kind = SurfaceTexture::Kind::Image;
                texture.source = file->name;
                texture.image = known->second;
                return texture;
            }
            if (auto image = decodeCached(game_, *file, cache_)) {
                texture.kind = SurfaceTexture::Kind::Image;
                texture.source = file->name;
                texture.image = add(key, std::move(image));
                return texture;
            }
        }
        return texture;
    }

private:
    std::size_t add(const std::string& key, std::shared_ptr<const Image> image)
    {
        if (const auto known = loaded_.find(key); known != loaded_.end())
            return known->second;
        // Past the model's budget a texture is halved until it fits in what is left.
        int times = 0;
        while (bytes_ + (image->rgba.size() >> (2 * times)) > kModelImageBytes && (image->width >> times) > 1 &&
               (image->height >> times) > 1)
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
    ImageCache* cache_;
    std::size_t bytes_ = 0;
    std::map<std::string, const Image*> picked_;
    std::map<std::string, std::size_t> loaded_;
};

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
    const std::string cfg = playerModelPath(model) + "/animation.cfg";
    assembly.animations_ = readAnimationConfig(game.read(cfg), cfg);

    TextureResolver resolver(game, shaders, options, assembly.images_);
    for (const BodyPart part : kBodyParts) {
        const PartFiles files = partFiles(model, part, options);
        const std::size_t i = index(part);
        assembly.parts_[i] = readMd3(game.read(files.md3), files.md3);
        assembly.skinFiles_[i] = files.skin;
        const auto entries = readSkinText(game.read(files.skin));
        for (const Md3Surface& surface : assembly.parts_[i].surfaces) {
            // The renderer takes the first entry whose lower-cased name is the surface's.
            const auto entry = std::find_if(entries.begin(), entries.end(), [&surface](const SkinEntry& e) {
                return !e.tag && foldCase(e.surface) == surface.name;
            });
            if (entry == entries.end()) {
                SurfaceTexture texture;
                texture.kind = SurfaceTexture::Kind::Default;
                texture.image = 0;
                assembly.textures_[i].push_back(texture);
            } else {
                assembly.textures_[i].push_back(resolver.resolve(entry->shader));
            }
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
    for (auto& textures : assembly.textures_) {
        for (SurfaceTexture& texture : textures) {
            if (texture.kind == SurfaceTexture::Kind::Default)
                continue;
            std::string imagePath = texture.skinValue;
            if (shaders.defines(imagePath)) {
                const auto stage = shaders.findImage(imagePath);
                if (!stage)
                    continue;
                imagePath = stage->map;
            }
            if (const auto p = added.find(pathKey(imagePath)); p != added.end()) {
                texture.kind = SurfaceTexture::Kind::Image;
                texture.source = "picked";
                texture.image = p->second;
            }
        }
    }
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
    else if (animation == PreviewAnimation::Still)
        timeMs = 0;

    Pose pose;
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

void PlayerAssembly::buildMesh(const Pose& pose, PlayerMesh& mesh) const
{
    mesh.vertices.clear();
    mesh.batches.clear();
    constexpr float kBig = std::numeric_limits<float>::max();
    mesh.mins = {kBig, kBig, kBig};
    mesh.maxs = {-kBig, -kBig, -kBig};
    for (const BodyPart bodyPart : kBodyParts) {
        const std::size_t p = index(bodyPart);
        const Md3Model& md3 = parts_[p];
        const auto [oldFrame, frame] = drawableFrames(md3, pose.frames[p]);
        const float front = 1.0f - pose.frames[p].backLerp;
        const Placement& place = pose.placements[p];
        for (std::size_t s = 0; s < md3.surfaces.size(); ++s) {
            const SurfaceTexture& texture = textures_[p][s];
            if (texture.kind == SurfaceTexture::Kind::None)
                continue;
            const Md3Surface& surface = md3.surfaces[s];
            PlayerMesh::Batch batch;
            batch.image = texture.image;
            batch.part = bodyPart;
            batch.firstVertex = mesh.vertices.size() / PlayerMesh::kFloatsPerVertex;
            for (const auto& triangle : surface.triangles)
                for (const int v : triangle) {
                    const Md3Vertex& a = surface.vertex(oldFrame, v);
                    const Md3Vertex& b = surface.vertex(frame, v);
                    const Vec3 position = place.apply(lerp(a.position, b.position, front));
                    const Vec3 normal = normalised(place.rotate(lerp(a.normal, b.normal, front)));
                    const auto& st = surface.texCoords[static_cast<std::size_t>(v)];
                    mesh.vertices.insert(mesh.vertices.end(), {position[0], position[1], position[2], normal[0],
                                                               normal[1], normal[2], st[0], st[1]});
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
    if (mesh.batches.empty())
        mesh.mins = mesh.maxs = Vec3{};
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
            bytes += sizeof(Md3Surface) + s.triangles.capacity() * sizeof(s.triangles[0]) +
                s.texCoords.capacity() * sizeof(s.texCoords[0]) + s.vertices.capacity() * sizeof(Md3Vertex);
        bytes += textures_[p].capacity() * sizeof(SurfaceTexture) + skinFiles_[p].size();
    }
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
    headMesh.mins = all.mins;
    headMesh.maxs = all.maxs;
    for (const auto& batch : all.batches) {
        if (batch.part != BodyPart::Head)
            continue;
        auto copy = batch;
        copy.firstVertex = headMesh.vertices.size() / PlayerMesh::kFloatsPerVertex;
        const auto from = all.vertices.begin() +
            static_cast<std::ptrdiff_t>(batch.firstVertex * PlayerMesh::kFloatsPerVertex);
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
