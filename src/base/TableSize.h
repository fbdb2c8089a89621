#pragma once

#include <cstddef>

namespace fl {

// A model template names at most this many parts and this many images; the wizard's tables and
// the templates maker share the limit.
inline constexpr std::size_t kTableSize = 16;

} // namespace fl
