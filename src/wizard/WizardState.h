#pragma once

#include "base/TableSize.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fl {

// The image code that marks a free image entry.
inline constexpr const char* kFreeImageCode = "##";

// The state all screens share, one per run.
struct WizardState {
    std::string StartPath;
    std::string Baseq3Path;
    std::string WinzipPath;
    std::string AuthorName;
    std::string AuthorEmail;
    std::string AuthorWeb;
    std::string ModelName;
    std::string ModelCfgPath;
    std::string SkinName;
    // The bot's name, which also names its files; empty until the bot screen sets it, and then
    // the skin's name is meant (see botName()).
    std::string BotName;
    std::string Description;
    std::string PakFile;

    std::array<std::string, kTableSize> PartCode;
    std::array<std::string, kTableSize> PartName;
    std::array<std::string, kTableSize> ImageCode;
    std::array<std::string, kTableSize> ImageDesc;
    std::array<std::string, kTableSize> ImageFile;
    std::int16_t ImageIndex = 0;
    // WriteBot wrote the bot's characteristic file since the Finish screen opened: a Create that
    // runs again after a failure replaces it with the values chosen then.
    bool BotValuesWritten = false;

    // ImageIndex as an index into the image table.
    std::size_t imageEntry() const { return static_cast<std::size_t>(ImageIndex); }
};

// Which entries of the part and image tables are in use. A part entry with an empty code and an
// image entry with the code kFreeImageCode are free. Two rules, each for its own readers:
// - The wizard's walk through a template (the image prompts, the .skin lines, the .skin files
//   written) ends at the first free entry, since a free entry ends the template's list.
// - The archive list looks at all entries and skips the free ones, so that whatever an entry
//   after a free one holds is still packed.
bool isFreePart(const WizardState& state, std::size_t entry);
bool isFreeImage(const WizardState& state, std::size_t entry);
std::vector<std::size_t> partsUpToFirstFree(const WizardState& state);
std::vector<std::size_t> imagesUpToFirstFree(const WizardState& state);
std::vector<std::size_t> partsInUse(const WizardState& state);
std::vector<std::size_t> imagesInUse(const WizardState& state);

// The name of the skin's bot: BotName, or SkinName while none was given.
const std::string& botName(const WizardState& state);

// The model folder of the current model: Baseq3Path/models/players/ModelName.
std::string modelFolder(const WizardState& state);
// Baseq3Path/models/players.
std::string playerFolder(const WizardState& state);

} // namespace fl
