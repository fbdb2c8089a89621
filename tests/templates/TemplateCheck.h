#pragma once

#include <string>
#include <vector>

namespace fl::test {

// Links made-up images to the model with the wizard's own template loader and .skin writer, reads
// the .skin files it wrote as the game does, and compares them with the model's default skins (or,
// without any, its .md3 files): the same parts, the same surfaces and tags in the same order, no
// surface without a path, each textured surface pointing at an image in the model's folder, one
// image per texture. Gives what differs, or nothing.
std::vector<std::string> checkTemplate(const std::string& modelFolder, const std::string& model,
                                       const std::string& templatePath);

} // namespace fl::test
