#include "modes/unbundling_walk.h"

#include "refdata/reference_files.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr std::string_view kProcedure = "Procedure";
constexpr std::string_view kUnbundledHRG = "UnbundledHRG";

}  // namespace

std::string_view UnbundledDayCount(const DataRecord& record, std::string_view dayItem) {
  const std::string* days = record.FindItem(dayItem);
  if (days == nullptr || days->empty() || *days == "0") return "1";
  return *days;
}

bool UnbundlingWalk::Build(const QualifierLists& qualifiers, const CodeDeleteLogic& codeDeleteLogic,
                           ReferenceResolver& resolver, const UnbundlingPlan& plan) {
  *this = UnbundlingWalk{};
  qualifiers_ = &qualifiers;
  codeDeleteLogic_ = &codeDeleteLogic;
  if (!AddStages(resolver, plan.firstGroup, firstGroup_)) return false;
  const bool hasSpecialtyStage =
      !plan.specialtyStage.empty() && resolver.data().triggers.contains(plan.specialtyStage);
  if (hasSpecialtyStage) {
    specialty_ = resolver.Codes(plan.specialtyStage, "TRETSPEF");
    if (specialty_ == nullptr) return false;
  }
  if (!AddStages(resolver, plan.secondGroup, secondGroup_)) return false;
  ready_ = true;
  return true;
}

bool UnbundlingWalk::AddStages(ReferenceResolver& resolver, std::span<const std::string_view> names,
                               StageGroup& group) {
  for (std::string_view name : names) {
    const CodeMap* codes = resolver.Codes(name, "OPCS");
    if (codes == nullptr) return false;
    group.stages.push_back(Stage{codes, name == "Urehab"});
    for (const auto& [code, groups] : *codes) group.codes.try_emplace(code);
  }
  return true;
}

bool UnbundlingWalk::Apply(DataRecord& record) const {
  TraceStep step(record, "UnbundledGrouper", "the unbundled HRGs of the procedures");
  if (!ready_ || (firstGroup_.empty() && secondGroup_.empty())) return false;
  bool result = true;
  bool specialtyPending = true;
  Values& procedures = record.Array(kProcedure);
  SetGateField(record, kProcedure);
  // The gate position is written only before something reads it (the rules of a stage or of the
  // specialty), and at the end as the last position walked: what each rule sees and what the
  // record keeps are as if it were written at every position walked.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t written = kNone;
  std::size_t walked = kNone;
  const auto writePosition = [&record, &written](std::size_t position) {
    if (written == position) return;
    SetGatePosition(record, position);
    written = position;
  };
  for (std::size_t position = 0; position < procedures.size(); ++position) {
    if (procedures[position].empty()) continue;
    walked = position;
    if (firstGroup_.codes.contains(procedures[position])) {
      writePosition(position);
      TryGroup(firstGroup_, record, procedures, position, result);
    }
    if (specialtyPending) {
      specialtyPending = false;
      writePosition(position);
      TrySpecialty(record, result);
    }
    // After a first-group match the code deletion has emptied this position.
    if (secondGroup_.codes.contains(procedures[position])) {
      writePosition(position);
      TryGroup(secondGroup_, record, procedures, position, result);
    }
  }
  if (walked != kNone) writePosition(walked);
  if (specialtyPending) TrySpecialty(record, result);
  if (step) {
    if (const Values* unbundled = record.FindArray(kUnbundledHRG)) {
      step->List(kUnbundledHRG, *unbundled);
    }
    step->Outcome(result ? "done" : "failed: an unbundled \"UZ01Z\"");
  }
  return result;
}

bool UnbundlingWalk::TryGroup(const StageGroup& group, DataRecord& record, Values& procedures,
                              std::size_t position, bool& result) const {
  for (const Stage& stage : group.stages) {
    const TriggerMatch match =
        FindCodeTrigger(*qualifiers_, record, stage.codes, procedures[position], Dgvp::kCounted);
    if (!match) continue;
    HandleMatch(match, stage, record, procedures, position, result);
    return true;
  }
  return false;
}

void UnbundlingWalk::TrySpecialty(DataRecord& record, bool& result) const {
  if (specialty_ == nullptr) return;
  const TriggerMatch match =
      FindCodeTrigger(*qualifiers_, record, specialty_, record.Item("TRETSPEF"), Dgvp::kCounted);
  if (!match) return;
  if (match.entry->hrg == kErrorHrg) result = false;
  record.Append(kUnbundledHRG, match.entry->hrg);
  if (record.trace != nullptr) [[unlikely]] {
    record.trace->Event(record, "UnbundledHRG", "from the treatment specialty")
        .Ref(kTriggersFile, record.trace->names().TriggerLine(match.entry))
        .Value(kUnbundledHRG, match.entry->hrg)
        .Outcome("appended");
  }
}

void UnbundlingWalk::HandleMatch(const TriggerMatch& match, const Stage& stage, DataRecord& record,
                                 Values& procedures, std::size_t position, bool& result) const {
  const TriggerEntry& entry = *match.entry;
  const std::string& code = procedures[position];
  const std::size_t errorsBefore = record.errors.size();
  if (entry.hrg == kErrorHrg) {
    result = false;
    const ErrorCode error =
        ReportedErrorCode(entry.errorCode, {ErrorCode::kUZ05, ErrorCode::kUZ06});
    if (error != ErrorCode::kNone) {
      record.AddError(ErrorEntry::Indexed(kProcedure, code, static_cast<int32_t>(position), error));
    }
    record.Append(kUnbundledHRG, kErrorHrg);
  } else if (stage.countsRehabilitationDays) {
    std::string value(entry.hrg);
    value += '*';
    value += UnbundledDayCount(record, "REHABILITATIONDAYS");
    record.Append(kUnbundledHRG, value);
  } else {
    record.Append(kUnbundledHRG, entry.hrg);
  }
  if (code.find('+') != std::string::npos) record.Append("ProcedureOld", code);
  if (record.trace != nullptr) [[unlikely]] {
    TraceUnbundled(record, match, stage.codes, procedures, position, errorsBefore);
    return;
  }
  codeDeleteLogic_->DeleteTriggeredCodes(position, match, procedures);
}

// The unbundled HRG just appended, where it came from, and what the code deletion blanked.
void UnbundlingWalk::TraceUnbundled(DataRecord& record, const TriggerMatch& match,
                                    const CodeMap* codes, Values& procedures, std::size_t position,
                                    std::size_t errorsBefore) const {
  TraceRecorder& trace = *record.trace;
  const TriggerSource source = trace.names().CodeMapSource(codes);
  const Values before = procedures;
  TraceEvent& event = trace.Event(record, "UnbundledHRG",
                                  "from " + AtIndex(kProcedure, position) + " " +
                                      Quoted(before[position]) + ", stage " + Quoted(source.stage));
  event.Ref(kTriggersFile, trace.names().TriggerLine(match.entry));
  const Values& unbundled = record.Array(kUnbundledHRG);
  event.Value(kUnbundledHRG, unbundled.empty() ? std::string_view() : unbundled.back());
  ListNewErrors(event, record, errorsBefore);
  codeDeleteLogic_->DeleteTriggeredCodes(position, match, procedures);
  std::vector<std::string> blanked;
  for (std::size_t index = 0; index < procedures.size(); ++index) {
    if (procedures[index].empty() && !before[index].empty()) {
      blanked.push_back(AtIndex(kProcedure, index) + " " + Quoted(before[index]));
    }
  }
  event.List("DeleteTriggeredCodes", std::move(blanked));
  event.Outcome("appended");
}

}  // namespace veltra
