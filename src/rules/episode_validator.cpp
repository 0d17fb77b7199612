#include "rules/episode_validator.h"

#include <cstdint>

namespace veltra {
namespace {

constexpr std::string_view kInvalidFlag = "F";
constexpr std::string_view kBlankFlag = "E";

bool InSet(const ValidationList& set, std::string_view code) { return set.find(code) != set.end(); }

bool ValidateSingle(const FieldCheck& check, DataRecord& record) {
  const std::string& errorField = check.errorField.empty() ? check.field : check.errorField;
  std::string* value = record.FindItem(check.field);
  if (value != nullptr && !value->empty()) {
    if (InSet(*check.list, *value)) return true;
    record.AddError(ErrorEntry::Value(errorField, *value, ErrorCode::kInvalid));
    if (!check.defaultValue.empty()) *value = check.defaultValue;
    if (!check.flagItem.empty()) record.InsertItem(check.flagItem, kInvalidFlag);
    return false;
  }
  if (check.blankAllowed) return true;
  if (value == nullptr) record.Item(check.field);
  record.AddError(ErrorEntry::Value(errorField, "", ErrorCode::kBlank));
  if (!check.flagItem.empty()) record.InsertItem(check.flagItem, kBlankFlag);
  return false;
}

bool ValidateMulti(const FieldCheck& check, DataRecord& record) {
  Values* values = record.FindArray(check.field);
  if (values == nullptr) {
    if (check.blankAllowed) return true;
    record.Array(check.field);
    record.AddError(ErrorEntry::Indexed(check.field, "", 0, ErrorCode::kBlank));
    return false;
  }
  bool passed = true;
  for (std::size_t index = 0; index < values->size(); ++index) {
    std::string& value = (*values)[index];
    if (check.blankAllowed && value.empty()) continue;
    if (InSet(*check.list, value)) continue;
    passed = false;
    record.AddError(
        ErrorEntry::Indexed(check.field, value, static_cast<int32_t>(index), ErrorCode::kInvalid));
    if (!check.defaultValue.empty()) value = check.defaultValue;
  }
  return passed;
}

}  // namespace

EpisodeValidator::EpisodeValidator(const StableTextMap<ValidationList>& validationLists)
    : validationLists_(&validationLists) {}

bool EpisodeValidator::AddCheck(const ItemCheck& check) {
  auto found = validationLists_->find(check.list);
  if (found == validationLists_->end()) return false;
  FieldCheck added;
  added.field = std::string(check.field);
  added.list = &found->second;
  added.blankAllowed = check.blankAllowed;
  added.kind = FieldTypeOf(check.field);
  added.defaultValue = std::string(check.defaultValue);
  added.errorField = std::string(check.errorField);
  added.flagItem = std::string(check.flagItem);
  checks_.push_back(std::move(added));
  return true;
}

void EpisodeValidator::AddChecks(std::span<const ItemCheck> checks) {
  for (const ItemCheck& check : checks) AddCheck(check);
}

bool EpisodeValidator::Validate(DataRecord& record) const {
  bool passed = true;
  for (const FieldCheck& check : checks_) {
    switch (check.kind) {
      case FieldType::kSingle:
        passed = ValidateSingle(check, record) && passed;
        break;
      case FieldType::kMulti:
        passed = ValidateMulti(check, record) && passed;
        break;
      case FieldType::kNotListed:
        break;
    }
  }
  return passed;
}

}  // namespace veltra
