// Test support: a reference set opened straight from a folder as a Grouper (the path CS_Process
// takes), for the method tests. Their fixtures hold only what their own method needs, so the
// other methods fail to initialise, and a CS_Prepare would not put such a set in place of a
// whole one; the tests group through this set instead. One set at a time per test program.
#pragma once

#include <string>
#include <string_view>

#include "plugin/grouper.h"

namespace veltra::testing {

// Opens `folder` (enciphered, with its trailing "/") as the set the tests group with; its
// tables must load.
void UseFixtureSet(const std::string& folder);
// The set UseFixtureSet opened last.
const Grouper& FixtureSet();
// Groups one request with that set and returns the reply text.
std::string ProcessWithFixtureSet(std::string_view request);

}  // namespace veltra::testing
