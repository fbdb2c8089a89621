// Any bytes as an animation.cfg: the reader must neither crash nor overflow, and every animation it
// gives plays forwards or backwards a count of frames that is not negative.
#include "base/Error.h"
#include "game/formats/AnimationConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const fl::AnimationConfig config = fl::readAnimationConfig(text, "animation.cfg");
        for (const auto& animation : config.animations) {
            if (animation.numFrames < 0)
                std::abort();
        }
    } catch (const fl::Error&) {
    }
    return 0;
}
