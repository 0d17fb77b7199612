#include "modes/renal_processor.h"

#include <string_view>

#include "modes/mode_support.h"
#include "util/text.h"
#include "rules/trigger_search.h"

namespace veltra {

bool RenalProcessor::Initialise(const ReferenceData& referenceData) {
  ClearInitialiseProblem();
  renalTriggers_ = nullptr;

  validator_.emplace(referenceData.validationLists);
  validator_->AddCheck("Age", "Age", false);
  validator_->AddCheck("RenalMod", "RenalMod", false);
  validator_->AddCheck("RenalSite", "RenalSite", false);
  validator_->AddCheck("RenalAccess", "RenalAccess", true);
  validator_->AddCheck("HCV", "RenalBBV", true);
  validator_->AddCheck("HBV", "RenalBBV", true);
  validator_->AddCheck("HIV", "RenalBBV", true);

  std::string problem;
  if (!ResolveQualifierLists(qualifiers_, referenceData, problem)) {
    return InitialiseFailed(std::move(problem));
  }
  const CodeMap* renalTriggers = ResolveTriggerCodes(referenceData, "Renal", "RenalMod", problem);
  if (renalTriggers == nullptr) return InitialiseFailed(std::move(problem));
  renalTriggers_ = renalTriggers;

  inputEpisodeFields_ = {"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"};
  outputEpisodeFields_ = {"HRG"};
  return true;
}

bool RenalProcessor::Group(SpellRecord& spell) const {
  spell.success = false;
  if (renalTriggers_ == nullptr) {
    spell.AddError(ErrorEntry::Message("PLUGIN", "Renal Processor has not been initalised"));
    return false;
  }
  if (spell.episodes.empty()) return true;
  bool allGrouped = true;
  for (DataRecord& episode : spell.episodes) {
    episode.success = PrepareEpisode(episode);
    Values& flags = episode.Array("RenalBBV");
    for (std::string_view name : {"HCV", "HBV", "HIV"}) flags.push_back(episode.Item(name));
    GroupEpisode(episode);
    if (!episode.success) {
      episode.SetItem("HRG", kErrorHrg);
      allGrouped = false;
    }
  }
  spell.success = allGrouped;
  return true;
}

bool RenalProcessor::PrepareEpisode(DataRecord& episode) const {
  if (!validator_) return false;
  episode.Item("RenalAccess");  // created empty when missing
  for (std::string_view name : {"HBV", "HCV", "HIV"}) UpperCaseAscii(episode.Item(name));
  return validator_->Validate(episode);
}

void RenalProcessor::GroupEpisode(DataRecord& episode) const {
  const TriggerMatch match = FindCodeTrigger(qualifiers_, episode, renalTriggers_,
                                             episode.Item("RenalMod"), Dgvp::kCounted);
  if (!match) return;
  const TriggerEntry& entry = *match.entry;
  if (!entry.hrg.starts_with('U')) {
    if (episode.success) episode.SetItem("HRG", entry.hrg);
    return;
  }
  const ErrorCode error = ReportedErrorCode(entry.errorCode, {ErrorCode::kUZ14});
  if (error != ErrorCode::kNone) {
    episode.AddError(ErrorEntry::Value("RenalMod", episode.ItemText("RenalMod"), error));
    episode.success = false;
  }
}

}  // namespace veltra
