#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fl {

inline constexpr int kTableSize = 16;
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
    std::string Description;
    std::string PakFile;

    std::array<std::string, kTableSize> PartCode;
    std::array<std::string, kTableSize> PartName;
    std::array<std::string, kTableSize> ImageCode;
    std::array<std::string, kTableSize> ImageDesc;
    std::array<std::string, kTableSize> ImageFile;
    std::int16_t ImageIndex = 0;
    // The bot screen wrote SkinName's characteristic file since the Finish screen opened: a
    // Create that runs again after a failure replaces it with the values chosen then.
    bool BotValuesWritten = false;
};

// The model folder of the current model: Baseq3Path/models/players/ModelName.
std::string modelFolder(const WizardState& state);
// Baseq3Path/models/players.
std::string playerFolder(const WizardState& state);

} // namespace fl
