#include "modes/apc/unbundled_grouper.h"

namespace veltra {
namespace {

constexpr std::string_view kFirstGroup[] = {"Uassess", "UChem1", "UChem2", "UDrugs", "URad"};
constexpr std::string_view kSecondGroup[] = {"URadiot1", "URadiot2", "Urehab", "URenal"};

}  // namespace

bool UnbundledGrouper::Build(const QualifierLists& qualifiers,
                             const CodeDeleteLogic& codeDeleteLogic, ReferenceResolver& resolver) {
  const UnbundlingPlan plan{kFirstGroup, "UNPCC", kSecondGroup};
  return walk_.Build(qualifiers, codeDeleteLogic, resolver, plan);
}

bool UnbundledGrouper::Apply(DataRecord& episode) const { return walk_.Apply(episode); }

}  // namespace veltra
