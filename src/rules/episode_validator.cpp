#include "rules/episode_validator.h"

#include <cstdint>

#include "refdata/reference_files.h"
#include "trace/trace_recorder.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr std::string_view kInvalidFlag = "F";
constexpr std::string_view kBlankFlag = "E";

bool InSet(const ValidationList& set, std::string_view code) { return set.contains(code); }

// Both checks are inlined into Validate, as they were before the traced path called them too.
[[gnu::always_inline]] inline bool ValidateSingle(const FieldCheck& check, DataRecord& record) {
  const std::string& errorField = check.errorField.empty() ? check.field : check.errorField;
  std::string* value = record.FindItemAt(check.slot);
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

[[gnu::always_inline]] inline bool ValidateMulti(const FieldCheck& check, DataRecord& record) {
  Values* values = record.FindArrayAt(check.slot);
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

bool ValidateCheck(const FieldCheck& check, DataRecord& record) {
  switch (check.kind) {
    case FieldType::kSingle:
      return ValidateSingle(check, record);
    case FieldType::kMulti:
      return ValidateMulti(check, record);
    case FieldType::kNotListed:
      break;
  }
  return true;
}

// One check with a "Validate" event: the value or values it saw, the validation list and the line
// of each value found there, the errors it raised and the repairs it made.
[[gnu::cold, gnu::noinline]] bool TracedCheck(const FieldCheck& check, DataRecord& record) {
  TraceRecorder& trace = *record.trace;
  const std::string_view listName = trace.names().ValidationListName(check.list);
  TraceEvent& event =
      trace.Event(record, "Validate",
                  Quoted(check.field) + " in validation list " + Quoted(listName) +
                      (check.blankAllowed ? std::string(", blank allowed") : std::string()));
  const bool multi = check.kind == FieldType::kMulti;
  const std::string* single = multi ? nullptr : record.FindItem(check.field);
  const Values* values = multi ? record.FindArray(check.field) : nullptr;
  if (single != nullptr) event.Value("Value", *single);
  if (values != nullptr) event.List("Values", *values);
  if (single == nullptr && values == nullptr) event.Value("Value", "absent");
  const auto lineOf = [&check](std::string_view code) {
    const int32_t* line = check.list->FindValue(code);
    return line == nullptr ? 0 : *line;
  };
  if (single != nullptr) event.Ref(kValidationListsFile, lineOf(*single));
  if (values != nullptr) {
    for (const std::string& value : *values) event.Ref(kValidationListsFile, lineOf(value));
  }
  const std::size_t errorsBefore = record.errors.size();
  const bool passed = ValidateCheck(check, record);
  ListNewErrors(event, record, errorsBefore);
  if (!passed && !check.defaultValue.empty()) event.Value("Default", check.defaultValue);
  if (!check.flagItem.empty()) {
    if (const std::string* flag = record.FindItem(check.flagItem)) {
      event.Value(check.flagItem, *flag);
    }
  }
  if (check.kind == FieldType::kNotListed) {
    event.Outcome("not checked (not an item)");
  } else if (passed) {
    event.Outcome(single == nullptr && values == nullptr ? "absent, blank allowed" : "valid");
  } else {
    event.Outcome(record.errors.size() > errorsBefore &&
                          record.errors[errorsBefore].code == ErrorCode::kBlank
                      ? "blank"
                      : "invalid");
  }
  return passed;
}

[[gnu::cold, gnu::noinline]] bool TracedValidate(const std::vector<FieldCheck>& checks,
                                                 DataRecord& record) {
  bool passed = true;
  for (const FieldCheck& check : checks) passed = TracedCheck(check, record) && passed;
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
  const ItemRef item = ResolveItem(check.field);
  added.kind = item.type;
  added.slot = item.slot;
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
  if (record.trace != nullptr) [[unlikely]] {
    return TracedValidate(checks_, record);
  }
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
