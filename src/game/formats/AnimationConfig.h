#pragma once

#include "game/formats/Md3.h"

#include <array>
#include <string>
#include <string_view>

namespace fl {

// The player animations in the order of an animation.cfg's lines (the game's animNumber_t), then
// those the game makes itself from them.
enum class Anim {
    BothDeath1,
    BothDead1,
    BothDeath2,
    BothDead2,
    BothDeath3,
    BothDead3,
    TorsoGesture,
    TorsoAttack,
    TorsoAttack2,
    TorsoDrop,
    TorsoRaise,
    TorsoStand,
    TorsoStand2,
    LegsWalkCrouched,
    LegsWalk,
    LegsRun,
    LegsBack,
    LegsSwim,
    LegsJump,
    LegsLand,
    LegsJumpBack,
    LegsLandBack,
    LegsIdle,
    LegsIdleCrouched,
    LegsTurn,
    TorsoGetFlag,
    TorsoGuardBase,
    TorsoPatrol,
    TorsoFollowMe,
    TorsoAffirmative,
    TorsoNegative,
    FileCount, // the lines a file holds
    LegsBackCrouched = FileCount,
    LegsBackWalk,
    FlagRun,
    FlagStand,
    FlagStandToRun,
    Count,
};

struct Animation {
    int firstFrame = 0; // a frame of the part's own md3 (the legs rule already applied)
    int numFrames = 0;
    int loopFrames = 0;
    int frameLerp = 0; // milliseconds a frame, as the game computes it from the fps
    bool reversed = false;
};

enum class Gender { Male, Female, Neuter };
enum class Footsteps { Normal, Boot, Flesh, Mech, Energy };

struct AnimationConfig {
    Gender sex = Gender::Male;
    Footsteps footsteps = Footsteps::Normal;
    Vec3 headOffset{};
    bool fixedLegs = false;
    bool fixedTorso = false;
    std::array<Animation, static_cast<std::size_t>(Anim::Count)> animations{};

    const Animation& operator[](Anim anim) const { return animations[static_cast<std::size_t>(anim)]; }
};

// Reads a model's animation.cfg as the game's CG_ParseAnimationFile does: the optional settings,
// then one line of first frame, frame count, looping frames and frames per second per animation.
// The legs' lines count frames after the torso-only ones, so they are moved down by the gap between
// the crouched walk and the gesture, as the game does. The last six (flag and command gestures) may
// be left out; they then repeat the gesture. A text the game refuses (empty, 20,000 bytes and more,
// or too few lines) throws fl::Error naming path.
AnimationConfig readAnimationConfig(std::string_view text, const std::string& path);

} // namespace fl
