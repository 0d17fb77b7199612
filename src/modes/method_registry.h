// The grouping methods the plug-in offers: CreateMethods makes one of each, in the order the
// schema lists them. Adding a method means adding it here. The methods it returns are new and not
// yet initialised; each may be initialised and used on its own. Both functions may be called from
// any thread.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modes/mode_processor.h"

namespace veltra {

using MethodSet = std::vector<std::unique_ptr<IModeProcessor>>;

MethodSet CreateMethods();

// The names of the methods CreateMethods makes, in the same order.
const std::vector<std::string_view>& MethodNames();

}  // namespace veltra
