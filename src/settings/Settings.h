#pragma once

#include "wizard/WizardState.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace fl {

// The settings file, relative to the current directory (the start directory).
inline constexpr const char* kSettingsFile = "vanto.cfg";

struct SettingsValues {
    std::string baseq3Path;
    std::string winzipPath;
    std::string authorName;
    std::string authorEmail;
    std::string authorWeb;
};

// Writes the five values as quoted records, a double quote inside a value doubled.
void WriteSettings(const SettingsValues& values);
// Reads the five fields into the settings fields of state. A missing file, or one with fewer than
// five fields, throws fl::Error.
void ReadSettings(WizardState& state);

// The first five fields of settings text, or nothing when the text holds fewer.
std::optional<SettingsValues> parseSettings(std::string_view text);

// StartUp's test: a file matching "vanto.cfg" in any letter case.
bool settingsPresentAtStartUp();
// Setup's test: a file stored under exactly "vanto.cfg".
bool settingsPresentForSetup();

} // namespace fl
