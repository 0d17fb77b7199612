#include "refdata/reference_resolver.h"

#include <utility>

namespace veltra {
namespace {

std::string Quoted(std::string_view name) {
  std::string text = "\"";
  text.append(name);
  text += '"';
  return text;
}

}  // namespace

const ListMap* ReferenceResolver::List(std::string_view name) {
  const ListMap* list = data_.FindList(name);
  if (list == nullptr) Missing("no " + Quoted(name) + " list");
  return list;
}

const CodeMap* ReferenceResolver::Codes(std::string_view stage, std::string_view codeType) {
  auto stageMap = data_.triggers.find(stage);
  if (stageMap == data_.triggers.end()) {
    Missing("no trigger stage " + Quoted(stage));
    return nullptr;
  }
  auto codes = stageMap->second.find(codeType);
  if (codes == stageMap->second.end()) {
    Missing("no code type " + Quoted(codeType) + " in trigger stage " + Quoted(stage));
    return nullptr;
  }
  return &codes->second;
}

const TriggerGroups* ReferenceResolver::Triggers(std::string_view stage, std::string_view codeType,
                                                 std::string_view code) {
  const CodeMap* codes = Codes(stage, codeType);
  if (codes == nullptr) return nullptr;
  const TriggerGroups* groups = FindCode(codes, code);
  if (groups == nullptr) {
    Missing("no code " + Quoted(code) + " of code type " + Quoted(codeType) + " in trigger stage " +
            Quoted(stage));
  }
  return groups;
}

void ReferenceResolver::Missing(std::string problem) {
  if (problem_.empty()) problem_ = std::move(problem);
}

}  // namespace veltra
