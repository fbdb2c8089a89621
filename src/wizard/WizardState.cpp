/*
 * Works out which entries of the part and image tables are in use, under two rules: stop at the
 * first free entry, or skip the free ones. It also derives the bot's name and the player and model
 * folders from the shared state. With part codes "a", "", "b", partsUpToFirstFree gives {0} while
 * partsInUse gives {0, 2}.
 */
#include "wizard/WizardState.h"

#include "base/Platform.h"
#include "game/EngineRules.h"

namespace fl {

namespace {

template <typename IsFree>
std::vector<std::size_t> upToFirstFree(IsFree isFree)
{
    std::vector<std::size_t> entries;
    // With no free entry, the walk stops at kTableSize and returns every index.
    for (std::size_t i = 0; i < kTableSize && !isFree(i); ++i)
        entries.push_back(i);
    return entries;
}

template <typename IsFree>
std::vector<std::size_t> skippingFree(IsFree isFree)
{
    std::vector<std::size_t> entries;
    for (std::size_t i = 0; i < kTableSize; ++i) {
        if (!isFree(i))
            entries.push_back(i);
    }
    return entries;
}

} // namespace

bool isFreePart(const WizardState& state, std::size_t entry)
{
    return state.PartCode[entry].empty();
}

bool isFreeImage(const WizardState& state, std::size_t entry)
{
    // An image entry counts as free only when its code equals kFreeImageCode. An empty image code
    // counts as in use.
    return state.ImageCode[entry] == kFreeImageCode;
}

std::vector<std::size_t> partsUpToFirstFree(const WizardState& state)
{
    return upToFirstFree([&](std::size_t i) { return isFreePart(state, i); });
}

std::vector<std::size_t> imagesUpToFirstFree(const WizardState& state)
{
    return upToFirstFree([&](std::size_t i) { return isFreeImage(state, i); });
}

std::vector<std::size_t> partsInUse(const WizardState& state)
{
    return skippingFree([&](std::size_t i) { return isFreePart(state, i); });
}

std::vector<std::size_t> imagesInUse(const WizardState& state)
{
    return skippingFree([&](std::size_t i) { return isFreeImage(state, i); });
}

const std::string& botName(const WizardState& state)
{
    // Returns a reference into state, valid as long as that state lives.
    return state.BotName.empty() ? state.SkinName : state.BotName;
}

std::string playerFolder(const WizardState& state)
{
    return joinPath(state.Baseq3Path, kPlayerModelsFolder);
}

std::string modelFolder(const WizardState& state)
{
    // Built on playerFolder, so both follow Baseq3Path.
    return joinPath(playerFolder(state), state.ModelName);
}

} // namespace fl
