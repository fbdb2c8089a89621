#pragma once

#include <functional>
#include <string>

namespace fl::test {

// Runs work in a child process without the super-user's rights: as the user nobody when the
// tests run as root (who may read any folder), else as this user. For tests of what happens
// when a file or folder cannot be read. Returns what work returns, or "<the child failed>".
// The files work touches must be reachable for that user (see reachableForAll).
std::string runUnprivileged(const std::function<std::string()>& work);

// Lets every user enter folder and read what is in it: the temporary folders of TempDir are
// their owner's only.
void reachableForAll(const std::string& folder);

} // namespace fl::test
