#pragma once

// The engine's own rules about names, spelled once: how long a game path may be, how names are
// compared, the parts of a player model, where a player model's files are and what they are
// called, and which picture loader a file name picks. The readers, the game's file system, the
// checker, the preview and the wizard's writers all take them from here.

#include "base/Platform.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fl {

// The longest game path the engine keeps: MAX_QPATH (64) less its terminating NUL. Longer names
// are cut (Q_strncpyz) and so never found.
inline constexpr std::size_t kMaxGamePath = 63;

// Names are compared as the engine's Q_stricmp does, ASCII letters without regard to case: that
// is the platform layer's foldCase and equalsIgnoringCase (its case-blind look-up follows the
// same rule), used for every game name.

// The three parts of a player model, in the order the game loads them.
enum class BodyPart { Lower, Upper, Head };
inline constexpr std::array<BodyPart, 3> kBodyParts{BodyPart::Lower, BodyPart::Upper, BodyPart::Head};
// "lower", "upper", "head": the start of the part's .md3 and .skin file names.
const char* bodyPartName(BodyPart part);

// The folder of every player model, below the game folder, with '/'.
inline constexpr const char* kPlayerModelsFolder = "models/players";
// The game path of a model's folder: models/players/<model>.
std::string playerModelPath(std::string_view model);

// The .skin file of one part of the model: <part>_<skin>.skin.
std::string skinFileName(const std::string& partName, const std::string& skinName);
// icon_<skin>.tga in the model folder. The extension is in small letters: the game looks for
// that name, and a loose file on a file system that tells letter case apart is found only so.
std::string iconFileName(const std::string& skinName);

// Team games look for other names. Bodies: <part>_<skin>_red.skin beside the others. The head
// and the icon follow the head model and are looked up in a folder named after the skin:
// <skin>/head_red.skin and <skin>/icon_red.tga. Without them the game shows the model's stock
// team skin, with no message.
enum class Team { Red, Blue };
inline constexpr std::array<Team, 2> kTeams{Team::Red, Team::Blue};
const char* teamName(Team team); // "red" or "blue"
// Relative to the model folder, with '/'.
std::string teamSkinFileName(const std::string& partName, const std::string& skinName, Team team);
std::string teamIconFileName(const std::string& skinName, Team team);
// The team version of one of the skin's images: red_head.tga gives red_head_red.tga.
std::string teamImageFileName(const std::string& imageFile, Team team);

// The picture loaders of the renderer. It picks one by the extension of the name it is given,
// not by what the bytes are.
enum class ImageLoader { Tga, Jpeg, Png, Pcx, Bmp };
struct ImageExtension {
    std::string_view extension; // without the dot, in small letters
    ImageLoader loader;
};
// R_LoadImage's table, in its order: the loader for a name's extension (compared ignoring case),
// and, when that file is not there, every other extension tried in this order.
inline constexpr std::array<ImageExtension, 6> kImageLoaders{{
    {"tga", ImageLoader::Tga},
    {"jpg", ImageLoader::Jpeg},
    {"jpeg", ImageLoader::Jpeg},
    {"png", ImageLoader::Png},
    {"pcx", ImageLoader::Pcx},
    {"bmp", ImageLoader::Bmp},
}};
// The extension after the last '.' of the name's last path component; empty when there is none.
std::string_view extensionOf(std::string_view name);
// The loader the renderer uses for a file of this name; none for an extension it has no loader for.
std::optional<ImageLoader> imageLoaderFor(std::string_view name);

} // namespace fl
