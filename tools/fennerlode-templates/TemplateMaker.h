#pragma once

#include "fennerlode-templates/SkinReader.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace fl {

// One part of a player model: one .skin file per skin.
struct ModelPart {
    std::string name;       // the start of the part's .skin file names: head, upper, lower
    std::string source;     // the file its lines come from: head_default.skin or head.md3
    bool fromModel = false; // read from the .md3: every surface wears the one image of the part
    std::vector<SkinEntry> entries;
};

// The parts of the model in modelFolder: one per <part>_default.skin file, or, without any,
// one per head.md3, upper.md3 and lower.md3. Empty when the folder holds neither (a folder of
// textures, not a model). Unreadable files throw fl::Error.
std::vector<ModelPart> readModelParts(const std::string& modelFolder);

// The template lines for the model folder named model. A model that no template can describe
// (more than 16 parts or images, names a .skin file cannot carry) throws fl::Error.
std::vector<std::string> makeTemplateLines(const std::string& model, const std::vector<ModelPart>& parts);

enum class TemplateOutcome { Written, Kept, NotAModel, Failed };

struct TemplateResult {
    TemplateOutcome outcome = TemplateOutcome::Failed;
    std::string line; // what the program prints for the model
};

// Makes cfgFolder/<model>.cfg for the model folder model below gameFolder/models/players; an
// existing template is kept unless force is set.
TemplateResult makeModelTemplate(const std::string& gameFolder, const std::string& model,
                                 const std::string& cfgFolder, bool force);

// The whole program: fennerlode-templates [--force] GAME_FOLDER [CFG_FOLDER]. Returns the exit
// status: 0, 1 when a model was skipped for an error or nothing could be done, 2 for wrong use.
int runTemplates(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace fl
