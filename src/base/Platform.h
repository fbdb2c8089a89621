#pragma once

// The one platform layer. Every path the wizard opens, creates, copies or tests goes through
// here, and each existing component of it is matched ignoring letter case (an exact match wins,
// otherwise the first case-blind match in name order), as the wizard's users expect from a game
// whose files come in every letter case; the lister and the reader also take a path exactly, as
// the engine does. New components are created as given. Every failure throws fl::Error.
//
// By job: text helpers, paths, folders (the one lister), files (the one reader and the atomic
// writer), processes (the one process starter) and volumes.

#include "base/platform/Files.h"
#include "base/platform/Folders.h"
#include "base/platform/Paths.h"
#include "base/platform/Process.h"
#include "base/platform/Text.h"
#include "base/platform/Volumes.h"
