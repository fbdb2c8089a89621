#pragma once

// Model templates made from a model's own files, as the game finds them (loose or in PK3s).
//
// A template the program makes says so in its first line, which names the files it came from and
// ends in a mark holding a checksum of the whole template:
//   // sarge: made by fennerlode-templates from head_default.skin, ... in /usr/.../pak0.pk3 [fl:0123456789abcdef]
// Only a template whose mark is there and whose checksum still matches counts as the program's
// own and may be made anew (when the model's files or the game changed); any other template was
// written or edited by a person and is kept.

#include "game/formats/Skin.h"
#include "game/GameFileSystem.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fl {

// One part of a player model: one .skin file per skin.
struct ModelPart {
    std::string name;       // the start of the part's .skin file names: head, upper, lower
    std::string source;     // the file its lines come from: head_default.skin or head.md3
    bool fromModel = false; // read from the .md3: every surface wears the one image of the part
    std::vector<SkinEntry> entries;
    std::string place; // where the game found source: the loose folder or the PK3; empty in tests
};

// True when the game has one of the model files of the folder below models/players (head.md3,
// upper.md3, lower.md3) or a default skin (<part>_default.skin), which a template can be made
// from. A folder without them holds only images (the game's own such folders carry textures for
// other models): no skin can be made for it.
bool hasModelFiles(const GameFileSystem& game, const std::string& model);

// The parts of the model below models/players as the game sees it: one per <part>_default.skin
// file, or, without any, one per head.md3, upper.md3 and lower.md3. Empty when the folder holds
// neither (a folder of textures, not a model). Unreadable files throw fl::Error.
std::vector<ModelPart> readModelParts(const GameFileSystem& game, const std::string& model);

// The template lines for the model folder named model, the first one the program's mark. A model
// that no template can describe (more than 16 parts or images, names a .skin file cannot carry)
// throws fl::Error.
std::vector<std::string> makeTemplateLines(const std::string& model, const std::vector<ModelPart>& parts);

// True when lines are a template the program made for model (named in its first line, in any
// letter case) and nobody changed since. A copy of another model's template is a person's.
bool isProgramMade(const std::vector<std::string>& lines, const std::string& model);

enum class TemplateOutcome {
    Written,   // there was none
    Renewed,   // the program's own template, made anew from other files
    Kept,      // a person's template, or the program's made from the same files
    NotAModel, // no default skins and no model files
    Failed,    // the model's files cannot give a template
};

struct TemplateResult {
    TemplateOutcome outcome = TemplateOutcome::Failed;
    std::string path;   // the template file written or kept; empty when there is none
    std::string reason; // why no template could be made (NotAModel, Failed)
    std::string line;   // what fennerlode-templates prints for the model
};

// The templates of a cfg folder, listed once: a run over every model of a game looks each
// model's template up here, where a case-blind look-up of its own would read the whole folder
// once per model.
class TemplateFolder {
public:
    // Lists folder when it exists; a folder not made yet holds no template.
    explicit TemplateFolder(std::string folder);

    const std::string& path() const { return folder_; }
    // The stored name of the template for model, <model>.cfg in any letter case (an exact match
    // first, else the first in name order, as the platform layer matches), or empty text.
    std::string find(const std::string& model) const;
    // A template written under its stored name.
    void add(const std::string& name);

private:
    std::string folder_;
    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, std::string> byFoldedName_;
};

// Makes <model>.cfg in the template folder (created when missing) from the model's files. An
// existing template (of any letter case) is kept when a person wrote or changed it, unless force
// is set; the program's own is made anew when the model's files give another one.
TemplateResult makeModelTemplate(const GameFileSystem& game, const std::string& model, TemplateFolder& templates,
                                 bool force);
// The same for one model, the folder listed for it.
TemplateResult makeModelTemplate(const GameFileSystem& game, const std::string& model, const std::string& cfgFolder,
                                 bool force);

// The wizard's template for a model it is about to use: opens the game at gameFolder as the game
// does (with the other folder of a known layout) and makes the template as makeModelTemplate does
// without force. A game that cannot be opened gives Failed with the reason; never throws.
TemplateResult templateOnDemand(const std::string& gameFolder, const Machine& machine, const std::string& model,
                                const std::string& cfgFolder, WarningSink warn = {});

} // namespace fl
