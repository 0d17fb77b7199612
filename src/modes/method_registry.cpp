#include "modes/method_registry.h"

#include "modes/acc_processor.h"
#include "modes/apc/apc_processor.h"
#include "modes/em_processor.h"
#include "modes/nac_processor.h"
#include "modes/ncc_processor.h"
#include "modes/pcc_processor.h"
#include "modes/renal_processor.h"

namespace veltra {

MethodSet CreateMethods() {
  MethodSet methods;
  methods.push_back(std::make_unique<APCProcessor>());
  methods.push_back(std::make_unique<NACProcessor>());
  methods.push_back(std::make_unique<EMProcessor>());
  methods.push_back(std::make_unique<ACCProcessor>());
  methods.push_back(std::make_unique<NCCProcessor>());
  methods.push_back(std::make_unique<PCCProcessor>());
  methods.push_back(std::make_unique<RenalProcessor>());
  return methods;
}

const std::vector<std::string_view>& MethodNames() {
  // Each name is a literal of its method's descriptor, so it outlives the methods made here.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> inOrder;
    for (const std::unique_ptr<IModeProcessor>& method : CreateMethods()) {
      inOrder.emplace_back(method->Name());
    }
    return inOrder;
  }();
  return names;
}

}  // namespace veltra
