#include "modes/em_processor.h"

#include <algorithm>
#include <string_view>

#include "modes/mode_support.h"
#include "rules/trigger_search.h"

namespace veltra {
namespace {

// Byte-wise order with bytes taken as unsigned; a prefix sorts first.
bool SortsBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void PairKey(std::string& key, std::string_view investigation, std::string_view treatment) {
  key.assign("I ");
  key.append(investigation);
  key.append("+T ");
  key.append(treatment);
}

}  // namespace

bool EMProcessor::Initialise(const ReferenceData& referenceData) {
  ClearInitialiseProblem();
  pairTriggers_ = nullptr;
  patientGroupTriggers_ = nullptr;
  validator_.reset();

  std::string problem;
  const CodeMap* pairTriggers = ResolveTriggerCodes(referenceData, "EM", "Combination", problem);
  if (pairTriggers == nullptr) return InitialiseFailed(std::move(problem));
  if (!ResolveQualifierLists(qualifiers_, referenceData, problem)) {
    return InitialiseFailed(std::move(problem));
  }
  const CodeMap* patientGroupTriggers =
      ResolveTriggerCodes(referenceData, "EM", "AEPatGroup", problem);
  if (patientGroupTriggers == nullptr) return InitialiseFailed(std::move(problem));
  patientGroupTriggers_ = patientGroupTriggers;
  pairTriggers_ = pairTriggers;

  inputEpisodeFields_ = {"Age", "AEPatGroup", "Invest", "Treat"};
  outputEpisodeFields_ = {"HRG"};

  validator_.emplace(referenceData.validationLists);
  validator_->AddCheck("Invest", "Invest", true);
  validator_->AddCheck("Treat", "Treat", true);
  validator_->AddCheck("Age", "Age", false);
  validator_->AddCheck("AEPatGroup", "AEPatGroup", true);
  return true;
}

bool EMProcessor::Group(SpellRecord& spell) const {
  bool allGrouped = true;
  for (DataRecord& episode : spell.episodes) {
    const bool prepared = PrepareEpisode(episode);
    if (prepared) {
      // The episode's own "HRG" is the running lowest HRG: a value sent with the request takes
      // part, and rules of later pairs see each improvement at once.
      std::string& hrg = episode.Item("HRG");
      GroupPairs(episode, hrg);
      if (episode.errors.empty() && !hrg.empty()) RefineByPatientGroup(episode, hrg);
    }
    const std::string* hrg = episode.FindItem("HRG");
    if (!prepared || hrg == nullptr || hrg->empty() || !episode.errors.empty()) {
      episode.SetItem("HRG", kErrorHrg);
      allGrouped = false;
    } else {
      episode.success = true;
    }
  }
  spell.success = allGrouped;
  return true;
}

bool EMProcessor::PrepareEpisode(DataRecord& episode) const {
  Values& investigations = episode.Array("Invest");
  Values& treatments = episode.Array("Treat");
  if (investigations.empty() && treatments.empty()) {
    episode.AddError(ErrorEntry::Indexed("Invest", "", 0, ErrorCode::kBlank));
    episode.AddError(ErrorEntry::Indexed("Treat", "", 0, ErrorCode::kBlank));
  } else if (investigations.empty()) {
    investigations.emplace_back("24");
  } else if (treatments.empty()) {
    treatments.emplace_back("99");
  }
  return validator_ && validator_->Validate(episode);
}

void EMProcessor::GroupPairs(DataRecord& episode, std::string& hrg) const {
  const Values& investigations = episode.Array("Invest");
  const Values& treatments = episode.Array("Treat");
  std::string key;
  for (const std::string& investigation : investigations) {
    for (const std::string& treatment : treatments) {
      PairKey(key, investigation, treatment);
      const TriggerMatch match =
          FindCodeTrigger(qualifiers_, episode, pairTriggers_, key, Dgvp::kCounted);
      if (!match) continue;
      const std::string_view candidate = match.entry->hrg;
      if (hrg.empty() || SortsBefore(candidate, hrg)) {
        hrg = candidate;
        episode.SetItem("PINV", investigation);
        episode.SetItem("PTRE", treatment);
      }
    }
  }
}

void EMProcessor::RefineByPatientGroup(DataRecord& episode, std::string& hrg) const {
  const TriggerMatch match = FindCodeTrigger(qualifiers_, episode, patientGroupTriggers_,
                                             episode.Item("AEPatGroup"), Dgvp::kCounted);
  if (!match) return;
  if (match.entry->hrg != kErrorHrg) hrg = match.entry->hrg;
}

}  // namespace veltra
