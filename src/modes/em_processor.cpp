#include "modes/em_processor.h"

#include <algorithm>
#include <string_view>

#include "rules/trigger_search.h"
#include "trace/trace_step.h"

namespace veltra {
namespace {

// Byte-wise order with bytes taken as unsigned; a prefix sorts first.
bool SortsBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

constexpr ItemCheck kChecks[] = {
    {.field = "Invest", .list = "Invest", .blankAllowed = true},
    {.field = "Treat", .list = "Treat", .blankAllowed = true},
    {.field = "Age", .list = "Age"},
    {.field = "AEPatGroup", .list = "AEPatGroup", .blankAllowed = true},
};

void PairKey(std::string& key, std::string_view investigation, std::string_view treatment) {
  key.assign("I ");
  key.append(investigation);
  key.append("+T ");
  key.append(treatment);
}

void TracePair(const DataRecord& episode, std::string_view investigation,
               std::string_view treatment, std::string_view candidate, std::string_view lowest,
               bool taken) {
  episode.trace
      ->Event(episode, "Pair",
              "investigation " + Quoted(investigation) + " with treatment " + Quoted(treatment))
      .Value("Candidate", candidate)
      .Value("Lowest", lowest)
      .Outcome(taken ? "taken: it sorts before the lowest so far" : "kept the lowest");
}

}  // namespace

EMProcessor::EMProcessor()
    : IModeProcessor({.name = "EM",
                      .description = "Emergency Medicine (EM)",
                      .maxEpisodes = 1,
                      .hideSpellOutput = true,
                      .inputEpisodeFields = {"Age", "AEPatGroup", "Invest", "Treat"},
                      .outputEpisodeFields = {"HRG"}}) {}

// The validator comes last: a method that could not resolve its triggers has none, and then
// groups every attendance as "UZ01Z".
bool EMProcessor::Build(ReferenceResolver& resolver) {
  pairTriggers_ = nullptr;
  patientGroupTriggers_ = nullptr;
  validator_.reset();
  const CodeMap* pairTriggers = resolver.Codes("EM", "Combination");
  if (pairTriggers == nullptr || !qualifiers_.Build(resolver)) return false;
  const CodeMap* patientGroupTriggers = resolver.Codes("EM", "AEPatGroup");
  if (patientGroupTriggers == nullptr) return false;
  patientGroupTriggers_ = patientGroupTriggers;
  pairTriggers_ = pairTriggers;
  validator_.emplace(resolver.data().validationLists);
  validator_->AddChecks(kChecks);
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
      if (episode.trace != nullptr) [[unlikely]] {
        TraceEvent& event = episode.trace->Event(episode, "Group", "the attendance did not group");
        if (!prepared) event.Value("PrepareEpisode", "failed");
        ListNewErrors(event, episode, 0).Outcome("HRG \"UZ01Z\"");
      }
    } else {
      episode.success = true;
    }
  }
  spell.success = allGrouped;
  return true;
}

bool EMProcessor::PrepareEpisode(DataRecord& episode) const {
  TraceStep step(episode, "PrepareEpisode",
                 "an investigation \"24\" or a treatment \"99\" when only one kind was given");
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
  if (step) {
    step->List("Invest", investigations).List("Treat", treatments);
    ListNewErrors(step.event(), episode, 0);
  }
  const bool prepared = validator_ && validator_->Validate(episode);
  if (step) step->Outcome(prepared ? "prepared" : "failed");
  return prepared;
}

void EMProcessor::GroupPairs(DataRecord& episode, std::string& hrg) const {
  TraceStep step(episode, "GroupPairs",
                 "every investigation with every treatment: the HRG that sorts first wins");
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
      const bool taken = hrg.empty() || SortsBefore(candidate, hrg);
      if (step) TracePair(episode, investigation, treatment, candidate, hrg, taken);
      if (taken) {
        hrg = candidate;
        episode.SetItem("PINV", investigation);
        episode.SetItem("PTRE", treatment);
      }
    }
  }
  if (step) {
    step->Value("HRG", hrg)
        .Value("PINV", episode.ItemText("PINV"))
        .Value("PTRE", episode.ItemText("PTRE"))
        .Outcome(hrg.empty() ? "no pair matched" : "set");
  }
}

void EMProcessor::RefineByPatientGroup(DataRecord& episode, std::string& hrg) const {
  TraceStep step(episode, "RefineByPatientGroup", "the patient group may replace the HRG");
  const TriggerMatch match = FindCodeTrigger(qualifiers_, episode, patientGroupTriggers_,
                                             episode.Item("AEPatGroup"), Dgvp::kCounted);
  if (!match) {
    if (step) step->Outcome("kept: no patient group trigger holds");
    return;
  }
  if (match.entry->hrg != kErrorHrg) hrg = match.entry->hrg;
  if (step) {
    step->Value("HRG", hrg)
        .Outcome(match.entry->hrg != kErrorHrg ? "replaced"
                                               : "kept: the trigger's HRG is \"UZ01Z\"");
  }
}

}  // namespace veltra
