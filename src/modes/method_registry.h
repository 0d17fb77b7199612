// The grouping methods the plug-in offers: CreateMethods makes one of each, in the order the
// schema lists them. Adding a method means adding it here. The methods it returns are new and not
// yet initialised; each may be initialised and used on its own.
#pragma once

#include <memory>
#include <vector>

#include "modes/mode_processor.h"

namespace veltra {

using MethodSet = std::vector<std::unique_ptr<IModeProcessor>>;

MethodSet CreateMethods();

}  // namespace veltra
