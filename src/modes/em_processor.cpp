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

[[gnu::cold, gnu::noinline]] void TracePair(const DataRecord& episode,
                                            std::string_view investigation,
                                            std::string_view treatment, std::string_view candidate,
                                            std::string_view lowest, bool taken) {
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
    if (episode.trace != nullptr) [[unlikely]] {
      if (!TracedGroup(episode)) allGrouped = false;
      continue;
    }
    const bool prepared = PrepareEpisode(episode);
    if (prepared) {
      // The episode's own "HRG" is the running lowest HRG: a value sent with the request takes
      // part, and rules of later pairs see each improvement at once.
      std::string& hrg = episode.Item("HRG");
      GroupPairs(episode, hrg);
      if (episode.errors.empty() && !hrg.empty()) RefineByPatientGroup(episode, hrg);
    }
    if (!Conclude(episode, prepared)) allGrouped = false;
  }
  spell.success = allGrouped;
  return true;
}

// The steps of Group for one attendance, each inside its trace step.
bool EMProcessor::TracedGroup(DataRecord& episode) const {
  bool prepared = false;
  {
    TraceStep step(episode, "PrepareEpisode",
                   "an investigation \"24\" or a treatment \"99\" when only one kind was given");
    prepared = PrepareEpisode(episode);
    step->List("Invest", episode.Array("Invest")).List("Treat", episode.Array("Treat"));
    ListNewErrors(step.event(), episode, 0).Outcome(prepared ? "prepared" : "failed");
  }
  if (prepared) {
    std::string& hrg = episode.Item("HRG");
    {
      TraceStep step(episode, "GroupPairs",
                     "every investigation with every treatment: the HRG that sorts first wins");
      GroupPairs(episode, hrg);
      step->Value("HRG", hrg)
          .Value("PINV", episode.ItemText("PINV"))
          .Value("PTRE", episode.ItemText("PTRE"))
          .Outcome(hrg.empty() ? "no pair matched" : "set");
    }
    if (episode.errors.empty() && !hrg.empty()) {
      TraceStep step(episode, "RefineByPatientGroup", "the patient group may replace the HRG");
      const std::string before = hrg;
      RefineByPatientGroup(episode, hrg);
      step->Value("HRG", hrg).Outcome(hrg != before ? "replaced" : "kept");
    }
  }
  return Conclude(episode, prepared);
}

// The attendance's result: "UZ01Z" when it was not prepared, has errors or got no HRG.
bool EMProcessor::Conclude(DataRecord& episode, bool prepared) const {
  const std::string* hrg = episode.FindItem("HRG");
  if (!prepared || hrg == nullptr || hrg->empty() || !episode.errors.empty()) {
    episode.SetItem("HRG", kErrorHrg);
    if (episode.trace != nullptr) [[unlikely]] {
      TraceEvent& event = episode.trace->Event(episode, "Group", "the attendance did not group");
      if (!prepared) event.Value("PrepareEpisode", "failed");
      ListNewErrors(event, episode, 0).Outcome("HRG \"UZ01Z\"");
    }
    return false;
  }
  episode.success = true;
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
      const bool taken = hrg.empty() || SortsBefore(candidate, hrg);
      if (episode.trace != nullptr) [[unlikely]] {
        TracePair(episode, investigation, treatment, candidate, hrg, taken);
      }
      if (taken) {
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
