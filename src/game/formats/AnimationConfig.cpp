/*
 * Turns an animation.cfg text into an AnimationConfig by reading one GameTokens stream in two
 * stages. A settings loop reads named options and stops at the first token that begins with a
 * digit, putting that token back. A line loop then reads four numbers per animation. leadingInt
 * and leadingFloat read a leading number and saturate it instead of overflowing, and lerpOf turns
 * frames per second into milliseconds per frame. After the lines, the animations past FileCount
 * are filled from copies of read lines or from fixed values. Empty, oversized or short text throws
 * through refuse.
 */
#include "game/formats/AnimationConfig.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/formats/GameTokens.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace fl {

namespace {

// The game reads the file into a 20,000-byte buffer with room for its end mark.
constexpr std::size_t kMaxConfigSize = 20000 - 2;

// Gives a writable slot by enum, since AnimationConfig's operator[] only gives const access.
Animation& at(AnimationConfig& config, Anim anim)
{
    return config.animations[static_cast<std::size_t>(anim)];
}

// atoi and atof read a leading number and ignore the rest; these do so without the C locale's
// decimal comma or overflow's undefined result.
int clampToInt(long long value)
{
    // Saturates instead of wrapping, so "99999999999", which strtoll reads as a long long, becomes
    // INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int leadingInt(const std::string& token)
{
    // strtoll stops at the first character that is not a digit and gives 0 when there is no
    // number, so "12abc" reads as 12 and "abc" as 0.
    return clampToInt(std::strtoll(token.c_str(), nullptr, 10));
}

float leadingFloat(std::string token)
{
    std::size_t start = 0;
    // from_chars takes no leading '+', which atof accepts, so it is stepped over: "+2.5" reads as
    // 2.5.
    if (!token.empty() && token[0] == '+')
        start = 1;
    float value = 0;
    // When from_chars reads nothing, or the number is out of range, value keeps its 0.
    std::from_chars(token.data() + start, token.data() + token.size(), value);
    return value;
}

int lerpOf(float fps)
{
    // An fps of 0 is treated as 1, so the division below never divides by zero and the animation
    // runs at 1000 ms a frame.
    if (fps == 0)
        fps = 1;
    const float lerp = 1000 / fps;
    // The negated test also catches NaN, which gives 0. A tiny fps such as 1e-9 gives 1e12, which
    // becomes INT_MAX. An fps of 20 gives 50.
    if (!(lerp > static_cast<float>(INT_MIN) && lerp < static_cast<float>(INT_MAX)))
        return lerp > 0 ? INT_MAX : 0;
    return static_cast<int>(lerp);
}

} // namespace

AnimationConfig readAnimationConfig(std::string_view text, const std::string& path)
{
    // refuse always throws, so the code after each call runs only for text that passed the check.
    const auto refuse = [&path](const std::string& reason) { throw Error("Reading the animation file", path, reason); };
    if (text.empty())
        refuse("it is empty");
    if (text.size() > kMaxConfigSize)
        refuse("it is too long for the game (" + std::to_string(text.size()) + " bytes; it reads up to "
               + std::to_string(kMaxConfigSize) + ")");

    AnimationConfig config;
    GameTokens tokens(text);
    // The optional settings, up to the first token that starts with a digit.
    std::string token;
    while (true) {
        // Copies the tokenizer before each read, so a frame number that ends the settings can be
        // put back for the line loop.
        GameTokens before = tokens;
        token = tokens.next();
        if (token.empty())
            break;
        if (equalsIgnoringCase(token, "footsteps")) {
            token = tokens.next();
            if (token.empty())
                break;
            // An unknown footsteps word is consumed and leaves the value unchanged.
            if (equalsIgnoringCase(token, "default") || equalsIgnoringCase(token, "normal"))
                config.footsteps = Footsteps::Normal;
            else if (equalsIgnoringCase(token, "boot"))
                config.footsteps = Footsteps::Boot;
            else if (equalsIgnoringCase(token, "flesh"))
                config.footsteps = Footsteps::Flesh;
            else if (equalsIgnoringCase(token, "mech"))
                config.footsteps = Footsteps::Mech;
            else if (equalsIgnoringCase(token, "energy"))
                config.footsteps = Footsteps::Energy;
            continue;
        }
        if (equalsIgnoringCase(token, "headoffset")) {
            for (std::size_t i = 0; i < 3; ++i) {
                token = tokens.next();
                if (token.empty())
                    break;
                config.headOffset[i] = leadingFloat(token);
            }
            continue;
        }
        if (equalsIgnoringCase(token, "sex")) {
            token = tokens.next();
            if (token.empty())
                break;
            // Only the first letter counts: "female" and "f" give Female, and any word not
            // starting with f or n gives Male.
            if (token[0] == 'f' || token[0] == 'F')
                config.sex = Gender::Female;
            else if (token[0] == 'n' || token[0] == 'N')
                config.sex = Gender::Neuter;
            else
                config.sex = Gender::Male;
            continue;
        }
        if (equalsIgnoringCase(token, "fixedlegs")) {
            config.fixedLegs = true;
            continue;
        }
        if (equalsIgnoringCase(token, "fixedtorso")) {
            config.fixedTorso = true;
            continue;
        }
        // Only a leading digit ends the settings, so a token such as "-5" or ".5" is skipped like
        // an unknown word.
        if (token[0] >= '0' && token[0] <= '9') {
            tokens = before;
            break;
        }
        // The game only prints unknown tokens and reads on.
    }

    const auto fileCount = static_cast<std::size_t>(Anim::FileCount);
    const auto gesture = static_cast<std::size_t>(Anim::TorsoGesture);
    const auto walkCrouched = static_cast<std::size_t>(Anim::LegsWalkCrouched);
    const auto getFlag = static_cast<std::size_t>(Anim::TorsoGetFlag);
    // Holds the gap between the crouched walk's first frame and the gesture's, found when the
    // crouched walk's line is read. With gesture at 90 and crouched walk at 153, skip is 63, so
    // the crouched walk becomes 90 and a walk at 160 becomes 97.
    int skip = 0;
    std::size_t i = 0;
    for (; i < fileCount; ++i) {
        Animation& animation = config.animations[i];
        token = tokens.next();
        if (token.empty()) {
            // From TorsoGetFlag on, a missing line copies the gesture, not reversed. Because the
            // tokenizer stays ended, every later line copies it too. A missing line before that
            // point breaks out, and the check below throws.
            if (i >= getFlag) {
                animation = config.animations[gesture];
                animation.reversed = false;
                continue;
            }
            break;
        }
        animation.firstFrame = leadingInt(token);
        if (i == walkCrouched)
            skip = clampToInt(static_cast<long long>(animation.firstFrame) - config.animations[gesture].firstFrame);
        // Only the legs' lines, from the crouched walk up to TorsoGetFlag, are shifted; the torso
        // gestures after them keep their frames.
        if (i >= walkCrouched && i < getFlag)
            animation.firstFrame = clampToInt(static_cast<long long>(animation.firstFrame) - skip);

        token = tokens.next();
        // A line cut off after its first number breaks out even past TorsoGetFlag, so i stays
        // short and the file is refused.
        if (token.empty())
            break;
        animation.numFrames = leadingInt(token);
        animation.reversed = false;
        // A negative count means the animation plays in reverse: -8 gives 8 frames reversed.
        // INT_MIN has no positive counterpart, so it gives INT_MAX.
        if (animation.numFrames < 0) {
            animation.numFrames = animation.numFrames == INT_MIN ? INT_MAX : -animation.numFrames;
            animation.reversed = true;
        }

        token = tokens.next();
        if (token.empty())
            break;
        animation.loopFrames = leadingInt(token);

        token = tokens.next();
        if (token.empty())
            break;
        animation.frameLerp = lerpOf(leadingFloat(token));
    }
    if (i != fileCount)
        refuse("it has " + std::to_string(i) + " complete animation lines; the game needs " + std::to_string(getFlag)
               + " to " + std::to_string(fileCount));

    // The derived legs animations are the crouched walk and the walk played backwards. The flag
    // animations take fixed values in integer milliseconds, for example 1000 / 15 = 66.
    at(config, Anim::LegsBackCrouched) = at(config, Anim::LegsWalkCrouched);
    at(config, Anim::LegsBackCrouched).reversed = true;
    at(config, Anim::LegsBackWalk) = at(config, Anim::LegsWalk);
    at(config, Anim::LegsBackWalk).reversed = true;
    at(config, Anim::FlagRun) = {0, 16, 16, 1000 / 15, false};
    at(config, Anim::FlagStand) = {16, 5, 0, 1000 / 20, false};
    at(config, Anim::FlagStandToRun) = {16, 5, 1, 1000 / 15, true};
    return config;
}

} // namespace fl
