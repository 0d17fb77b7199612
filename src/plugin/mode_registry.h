// The grouping methods of one reference set by name, as a request's "Group" finds them: ordered
// by byte-wise name, which is also the order in which they are initialised. The registry does not
// own the methods.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "modes/mode_processor.h"

namespace veltra {

using ModeRegistry = std::map<std::string, IModeProcessor*, std::less<>>;

}  // namespace veltra
