#include "modes/mode_support.h"

namespace veltra {

bool ResolveQualifierLists(QualifierLists& qualifiers, const ReferenceData& referenceData,
                           std::string& problem) {
  qualifiers.lists.clear();
  if (InitQualifierLists(qualifiers, referenceData)) return true;
  problem = qualifiers.lists.empty() ? "no \"Approach\" list" : "no \"Site\" list";
  return false;
}

const CodeMap* ResolveTriggerCodes(const ReferenceData& referenceData, std::string_view stage,
                                   std::string_view codeType, std::string& problem) {
  auto stageMap = referenceData.triggers.find(stage);
  if (stageMap == referenceData.triggers.end()) {
    problem = "no trigger stage \"" + std::string(stage) + "\"";
    return nullptr;
  }
  auto codes = stageMap->second.find(codeType);
  if (codes == stageMap->second.end()) {
    problem = "no code type \"" + std::string(codeType) + "\" in trigger stage \"" +
              std::string(stage) + "\"";
    return nullptr;
  }
  return &codes->second;
}

}  // namespace veltra
