#include "modes/apc/spell_grouper.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "refdata/reference_files.h"
#include "rules/dominant_code.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr int32_t kNoRank = -1;
// The dominance rank of an episode chosen by trauma or by a procedure: no diagnosis outranks it.
constexpr int32_t kFixedDominance = 9999;
// A highest procedure rank above this makes its episode dominant.
constexpr int32_t kDominantProcedureRank = 2;
// In a diagnosis layout: one empty value instead of an episode's diagnoses.
constexpr std::size_t kEmptyValue = static_cast<std::size_t>(-1);

struct Dominance {
  std::size_t episode = 0;
  int32_t rank = kNoRank;
};

// What the walk over the episodes gathers. The pooled diagnoses are recorded as episode indices:
// each episode that is dominant when it is reached goes in front of everything gathered so far
// (so `front` is laid out latest first), the others go at the end in order.
struct EpisodeWalk {
  std::vector<std::size_t> front;
  std::vector<std::size_t> back;
  bool removePnco = false;
  int32_t duration = 0;
  int32_t durationValue = 0;
  int32_t criticalCareDays = 0;
};

// An episode's diagnoses, or null when it has none. Creates nothing.
const Values* DiagnosesOf(const DataRecord& episode) {
  const Values* diagnoses = episode.FindArray("Diagnosis");
  return diagnoses != nullptr && !diagnoses->empty() ? diagnoses : nullptr;
}

void CopyItem(DataRecord& spell, std::string_view to, const DataRecord& episode,
              std::string_view from) {
  spell.SetItem(to, episode.ItemText(from));
}

bool HoldsAnyOf(const Values& codes, const ListMap* list) {
  return std::any_of(codes.begin(), codes.end(),
                     [list](const std::string& code) { return InList(list, code); });
}

// The episode of the highest-ranked pooled procedure, when that rank exceeds 2. Ties keep the
// earlier procedure; positions without a source episode are passed over.
Dominance ProcedureDominance(const SpellRecord& spell, const Values& procedures,
                             const ListMap* procedureHierarchy) {
  const std::vector<std::size_t>& sources = spell.procedureSources;
  const auto sourced = [&sources, &spell](std::size_t position) {
    return position < sources.size() && sources[position] < spell.episodes.size();
  };
  const std::optional<DominantCode> dominant =
      FindDominantCode(procedures, procedureHierarchy, kNoRank, sourced);
  if (!dominant || dominant->rank <= kDominantProcedureRank) return {};
  return {sources[dominant->position], kFixedDominance};
}

EpisodeWalk WalkEpisodes(const SpellRecord& spell, bool spellHasDiagnoses, Values& unbundled,
                         Dominance& dominance, const ListMap* diagnosisHierarchy,
                         const ListMap* pnco) {
  EpisodeWalk walk;
  bool pooledEmpty = !spellHasDiagnoses;
  for (std::size_t index = 0; index < spell.episodes.size(); ++index) {
    const DataRecord& episode = spell.episodes[index];
    if (const Values* episodeUnbundled = episode.FindArray("UnbundledHRG")) {
      unbundled.insert(unbundled.end(), episodeUnbundled->begin(), episodeUnbundled->end());
    }
    const Values* diagnoses = DiagnosesOf(episode);
    if (diagnoses == nullptr) {
      if (pooledEmpty) walk.back.push_back(kEmptyValue);
    } else {
      int32_t rank = 0;
      if (dominance.rank < kFixedDominance &&
          ListValue(diagnosisHierarchy, diagnoses->front(), rank) && rank > dominance.rank) {
        dominance = {index, rank};
      }
      const bool dominant = dominance.rank != kNoRank && dominance.episode == index;
      (dominant ? walk.front : walk.back).push_back(index);
    }
    pooledEmpty = false;
    if (!walk.removePnco && (diagnoses == nullptr || !HoldsAnyOf(*diagnoses, pnco))) {
      walk.removePnco = true;
    }
    walk.duration = WrapAdd(walk.duration, ReadInt(episode.ItemText("EpiDur")));
    walk.durationValue = WrapAdd(walk.durationValue, ReadInt(episode.ItemText("EpiDurValue")));
    walk.criticalCareDays =
        WrapAdd(walk.criticalCareDays, ReadInt(episode.ItemText("CRITICALCAREDAYS")));
  }
  return walk;
}

// Builds the spell's diagnosis list in one pass: front blocks latest first, the values the spell
// already held, then the back blocks in episode order.
void LayOutDiagnoses(const SpellRecord& spell, const EpisodeWalk& walk, Values& diagnoses) {
  Values pooled;
  auto appendBlock = [&pooled, &spell](std::size_t episode) {
    if (episode == kEmptyValue) {
      pooled.emplace_back();
      return;
    }
    const Values& codes = *spell.episodes[episode].FindArray("Diagnosis");
    pooled.insert(pooled.end(), codes.begin(), codes.end());
  };
  std::for_each(walk.front.rbegin(), walk.front.rend(), appendBlock);
  pooled.insert(pooled.end(), std::make_move_iterator(diagnoses.begin()),
                std::make_move_iterator(diagnoses.end()));
  std::for_each(walk.back.begin(), walk.back.end(), appendBlock);
  diagnoses = std::move(pooled);
}

void CopyReportingItems(SpellRecord& spell, std::size_t dominant) {
  DataRecord& reporting = spell.episodes[dominant];
  reporting.SetItem("SpellReportFlag", "1");
  for (std::string_view name : {"Age", "SEX", "CLASSPAT", "MAINSPEF", "TRETSPEF", "NEOCARE"}) {
    CopyItem(spell, name, reporting, name);
  }
  if (const Values* diagnoses = DiagnosesOf(reporting)) {
    spell.InsertItem("PDiag", (*diagnoses)[0]);
    if (diagnoses->size() >= 2) spell.InsertItem("SDiag", (*diagnoses)[1]);
  }
  CopyItem(spell, "DISMETH", spell.episodes.back(), "DISMETH");
  CopyItem(spell, "DISDEST", spell.episodes.back(), "DISDEST");
}

// Blanks, walking from the front, the values after the first that equal the current first value
// and, when `removePnco`, every PNCO code (the first value included). Positions are kept.
void BlankRepeatsAndPnco(Values& diagnoses, bool removePnco, const ListMap* pnco) {
  for (std::size_t position = 0; position < diagnoses.size(); ++position) {
    std::string& code = diagnoses[position];
    if (position > 0 && code == diagnoses.front()) {
      code.clear();
    } else if (removePnco && InList(pnco, code)) {
      code.clear();
    }
  }
}

void SetTotals(SpellRecord& spell, const EpisodeWalk& walk) {
  spell.SetItem("EpiDur", Decimal(walk.duration));
  spell.SetItem("SpellEpiDurValue", Decimal(walk.durationValue));
  spell.SetItem("CRITICALCAREDAYS", Decimal(walk.criticalCareDays));
  const std::string* classpat = spell.FindItem("CLASSPAT");
  const bool countsOneDay = walk.duration == 0 && classpat != nullptr && *classpat == "1";
  spell.SetItem("SpellReportingEpiDur", countsOneDay ? "1" : Decimal(walk.duration));
}

// How the dominant episode was chosen, the unbundled HRGs gathered with the episode of each, and
// what the spell took from its episodes.
[[gnu::cold, gnu::noinline]] void TraceSpellGrouping(
    const SpellRecord& spell, const Values& procedures, const ListMap* procedureHierarchy,
    const ListMap* diagnosisHierarchy, Dominance byProcedure, Dominance chosen, bool byTrauma) {
  TraceRecorder& trace = *spell.trace;
  const std::size_t dominant = chosen.rank == kNoRank ? 0 : chosen.episode;
  TraceEvent& event =
      trace.Event(spell, "DominantEpisode", "the episode that reports for the spell");
  if (byTrauma) {
    event.Value("Reason", "the first episode has a \"TraumaHRG\"")
        .Value("TraumaHRG", spell.episodes.front().ItemText("TraumaHRG"));
  } else if (byProcedure.rank == kFixedDominance) {
    const std::vector<std::size_t>& sources = spell.procedureSources;
    const auto sourced = [&sources, &spell](std::size_t position) {
      return position < sources.size() && sources[position] < spell.episodes.size();
    };
    const std::optional<DominantCode> best =
        FindDominantCode(procedures, procedureHierarchy, kNoRank, sourced);
    event.Value("Reason", "its procedure ranks highest in \"ProcHier\", above 2");
    if (best) {
      event.Value("Procedure", procedures[best->position]).Number("Rank", best->rank);
      event.Ref(kListsFile, trace.names().ListLine(procedureHierarchy, procedures[best->position]));
    }
  } else if (chosen.rank != kNoRank) {
    const std::string_view primary = spell.episodes[dominant].FindArray("Diagnosis")->front();
    event.Value("Reason", "its primary diagnosis ranks highest in \"DiagHier\"")
        .Value("Diagnosis", primary)
        .Number("Rank", chosen.rank);
    event.Ref(kListsFile, trace.names().ListLine(diagnosisHierarchy, primary));
  } else {
    event.Value("Reason", "no procedure above rank 2 and no ranked primary diagnosis: the first");
  }
  event.Number("Episode", static_cast<int64_t>(dominant) + 1)
      .Outcome("episode " + Decimal(static_cast<int64_t>(dominant) + 1) + " reports");

  std::vector<std::string> unbundled;
  for (std::size_t index = 0; index < spell.episodes.size(); ++index) {
    if (const Values* own = spell.episodes[index].FindArray("UnbundledHRG")) {
      for (const std::string& hrg : *own) {
        unbundled.push_back(hrg + " from episode " + Decimal(static_cast<int64_t>(index) + 1));
      }
    }
  }
  if (!unbundled.empty()) {
    TraceEvent& gathered =
        trace.Event(spell, "UnbundledHRG", "the unbundled HRGs of the episodes, in episode order");
    gathered.List("UnbundledHRG", std::move(unbundled));
    gathered.Outcome("gathered");
  }
  TraceEvent& pooled = trace.Event(
      spell, "Derived", "the spell's diagnoses (the dominant episode's first) and totals");
  if (const Values* diagnoses = spell.FindArray("Diagnosis")) pooled.List("Diagnosis", *diagnoses);
  for (std::string_view name : {"EpiDur", "SpellEpiDurValue", "CRITICALCAREDAYS",
                                "SpellReportingEpiDur", "PDiag", "SDiag"}) {
    if (const std::string* value = spell.FindItem(name)) pooled.Value(name, *value);
  }
  pooled.Outcome("set");
}

}  // namespace

bool SpellGrouper::Build(ReferenceResolver& resolver) {
  ready_ = false;
  procedureHierarchy_ = resolver.List("ProcHier");
  if (procedureHierarchy_ == nullptr) return false;
  diagnosisHierarchy_ = resolver.List("DiagHier");
  if (diagnosisHierarchy_ == nullptr) return false;
  pnco_ = resolver.List("PNCO");
  if (pnco_ == nullptr) return false;
  ready_ = true;
  return true;
}

bool SpellGrouper::Apply(SpellRecord& spell) const {
  TraceStep step(spell, "SpellGrouper", "pools the episodes and chooses the dominant episode");
  if (!ready_) return false;
  if (spell.episodes.empty()) {
    spell.AddError(ErrorEntry::Message("SPELL", "Zero episode spell"));
    return false;
  }
  const Values& procedures = spell.Array("Procedure");
  Values& diagnoses = spell.Array("Diagnosis");
  Values& unbundled = spell.Array("UnbundledHRG");
  const DataRecord& first = spell.episodes.front();

  Dominance dominance = ProcedureDominance(spell, procedures, procedureHierarchy_);
  const Dominance byProcedure = dominance;
  CopyItem(spell, "ADMIMETH", first, "ADMIMETH");
  CopyItem(spell, "ADMISORC", first, "ADMISORC");
  CopyItem(spell, "PSSCLASSPAT", first, "CLASSPAT");
  CopyItem(spell, "PSSAge", first, "Age");
  if (!first.ItemText("TraumaHRG").empty()) dominance = {0, kFixedDominance};

  const EpisodeWalk walk =
      WalkEpisodes(spell, !diagnoses.empty(), unbundled, dominance, diagnosisHierarchy_, pnco_);
  LayOutDiagnoses(spell, walk, diagnoses);
  CopyReportingItems(spell, dominance.rank == kNoRank ? 0 : dominance.episode);
  BlankRepeatsAndPnco(diagnoses, walk.removePnco, pnco_);
  SetTotals(spell, walk);
  if (spell.trace != nullptr) [[unlikely]] {
    TraceSpellGrouping(spell, procedures, procedureHierarchy_, diagnosisHierarchy_, byProcedure,
                       dominance, !first.ItemText("TraumaHRG").empty());
  }
  return true;
}

}  // namespace veltra
