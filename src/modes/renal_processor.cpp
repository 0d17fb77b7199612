#include "modes/renal_processor.h"

#include <string_view>

#include "rules/trigger_search.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {

namespace {

constexpr ItemCheck kChecks[] = {
    {.field = "Age", .list = "Age"},
    {.field = "RenalMod", .list = "RenalMod"},
    {.field = "RenalSite", .list = "RenalSite"},
    {.field = "RenalAccess", .list = "RenalAccess", .blankAllowed = true},
    {.field = "HCV", .list = "RenalBBV", .blankAllowed = true},
    {.field = "HBV", .list = "RenalBBV", .blankAllowed = true},
    {.field = "HIV", .list = "RenalBBV", .blankAllowed = true},
};

}  // namespace

RenalProcessor::RenalProcessor()
    : IModeProcessor({.name = "NRD",
                      .description = "National Renal Dataset (NRD)",
                      .maxEpisodes = 1,
                      .hideSpellOutput = true,
                      .inputEpisodeFields = {"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV",
                                             "HIV", "Age"},
                      .outputEpisodeFields = {"HRG"}}) {}

bool RenalProcessor::Build(ReferenceResolver& resolver) {
  renalTriggers_ = nullptr;
  validator_.emplace(resolver.data().validationLists);
  validator_->AddChecks(kChecks);
  if (!qualifiers_.Build(resolver)) return false;
  renalTriggers_ = resolver.Codes("Renal", "RenalMod");
  return renalTriggers_ != nullptr;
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
    if (episode.trace != nullptr) [[unlikely]] {
      TraceDerivedList(episode, "RenalBBV", flags, "the blood-borne virus flags HCV, HBV, HIV");
    }
    GroupEpisode(episode);
    if (!episode.success) {
      episode.SetItem("HRG", kErrorHrg);
      allGrouped = false;
      if (episode.trace != nullptr) [[unlikely]] {
        ListNewErrors(episode.trace->Event(episode, "Group", "the record did not group"), episode,
                      0)
            .Outcome("HRG \"UZ01Z\"");
      }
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
    if (episode.trace != nullptr && episode.success) [[unlikely]] {
      TraceDerived(episode, "HRG", entry.hrg, "the HRG of the modality");
    }
    return;
  }
  const ErrorCode error = ReportedErrorCode(entry.errorCode, {ErrorCode::kUZ14});
  if (error != ErrorCode::kNone) {
    episode.AddError(ErrorEntry::Value("RenalMod", episode.ItemText("RenalMod"), error));
    episode.success = false;
  }
}

}  // namespace veltra
