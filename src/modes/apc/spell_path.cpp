// The spell part of the admitted care method: how a spell reports once its episodes are grouped.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modes/apc/apc_processor.h"
#include "modes/apc/diagnosis_cc.h"
#include "modes/apc/select_hrg.h"
#include "modes/apc/type_items.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

bool IsErrorHRG(const DataRecord& record) { return record.ItemText("HRG") == kErrorHrg; }

void SetErrorHRG(DataRecord& record) {
  record.SetItem("HRG", kErrorHrg);
  record.SetItem("GroupingMethodFlag", "U");
}

// "SpellSSC" becomes a copy of "SSC"; an absent "SSC" gives an empty list and stays absent.
void CopySpellSSC(DataRecord& record) {
  const Values* ssc = record.FindArray("SSC");
  Values copy = ssc ? *ssc : Values{};
  record.Array("SpellSSC") = std::move(copy);
}

// Sets `target` to a copy of `source`, creating `source` empty when it is absent.
void CopyItem(DataRecord& record, std::string_view target, std::string_view source) {
  const std::string& value = record.Item(source);
  record.SetItem(target, value);
}

// The error groups that the episodes already report; the spell chain repeats them.
bool IsEpisodeErrorGroup(const ErrorEntry& entry) {
  switch (entry.code) {
    case ErrorCode::kUZ01:
    case ErrorCode::kUZ02:
    case ErrorCode::kUZ03:
    case ErrorCode::kUZ04:
    case ErrorCode::kUZ05:
    case ErrorCode::kUZ06:
      return true;
    default:
      return false;
  }
}

// Gathers every episode's procedures onto the spell in episode order, with "|" between episodes.
// A run of blanked procedures becomes one empty value (none at the end of an episode's list).
// Each value gathered names its episode in the procedure source list.
void PoolProcedures(SpellRecord& spell) {
  Values& procedures = spell.Array("Procedure");
  Values& original = spell.Array("ProcedureOld");
  std::vector<std::size_t>& sources = spell.procedureSources;
  const std::size_t episodeCount = spell.episodes.size();

  std::size_t expected = episodeCount;
  for (const DataRecord& episode : spell.episodes) {
    if (const Values* own = episode.FindArray("Procedure")) expected += own->size();
  }
  procedures.reserve(procedures.size() + expected);
  sources.reserve(sources.size() + expected);

  for (std::size_t index = 0; index < episodeCount; ++index) {
    const DataRecord& episode = spell.episodes[index];
    if (const Values* own = episode.FindArray("Procedure")) {
      bool gapPending = false;
      for (const std::string& code : *own) {
        if (code.empty()) {
          gapPending = true;
          continue;
        }
        if (gapPending) {
          procedures.emplace_back();
          sources.push_back(index);
          gapPending = false;
        }
        procedures.push_back(code);
        sources.push_back(index);
      }
    }
    if (index + 1 < episodeCount) {
      procedures.emplace_back("|");
      sources.push_back(index);
    }
    if (const Values* old = episode.FindArray("ProcedureOld")) {
      original.insert(original.end(), old->begin(), old->end());
    }
  }
}

}  // namespace

void APCProcessor::GroupSingleEpisodeSpell(SpellRecord& spell) const {
  DataRecord& episode = spell.episodes.front();
  spell.reportingRecord = &episode;
  if (spell.trace != nullptr) [[unlikely]] {
    spell.trace->Event(spell, "ReportingRecord", "a spell of one episode reports through it")
        .Value("HRG", episode.ItemText("HRG"))
        .Outcome("episode 1 reports for the spell");
  }
  episode.SetItem("SpellReportFlag", "1");
  episode.InsertItem("EpiCount", "1");
  if (episode.Item("CRITICALCAREDAYS").empty()) episode.SetItem("CRITICALCAREDAYS", "0");

  if (const Values* diagnoses = episode.FindArray("Diagnosis"); diagnoses && !diagnoses->empty()) {
    episode.InsertItem("PDiag", (*diagnoses)[0]);
    if (diagnoses->size() >= 2) episode.InsertItem("SDiag", (*diagnoses)[1]);
  }
  if (!IsErrorHRG(episode)) CopySpellSSC(episode);

  CopyItem(episode, "PSSCLASSPAT", "CLASSPAT");
  CopyItem(episode, "PSSAge", "Age");
  CopyItem(episode, "SpellReportingEpiDur", "ReportingEpiDur");
  CopyItem(episode, "SpellEpiDurValue", "EpiDurValue");
  DeriveTypeItems(episode);
  trimpointCalculator_.Apply(episode, true);
  spell.success = !IsErrorHRG(episode);
}

void APCProcessor::GroupPooledSpell(SpellRecord& spell, bool episodesGrouped) const {
  spell.InsertItem("EpiCount", Decimal(static_cast<int64_t>(spell.episodes.size())));
  const bool consistent = consistencyChecker_ && consistencyChecker_->Check(spell);
  const bool valid =
      consistent && std::all_of(spell.episodes.begin(), spell.episodes.end(),
                                [](const DataRecord& episode) { return episode.success; });
  if (spell.trace != nullptr) [[unlikely]] {
    ListNewErrors(spell.trace->Event(spell, "SpellConsistencyChecker",
                                     "the episodes fit together (SEX, CLASSPAT, ADMIMETH, "
                                     "ADMISORC, Age, Id)"),
                  spell, 0)
        .Outcome(consistent ? "consistent" : "inconsistent");
  }
  PoolProcedures(spell);
  if (spell.trace != nullptr) [[unlikely]] {
    TraceDerivedList(spell, "Procedure", spell.Array("Procedure"),
                     "the episodes' procedures pooled in episode order, \"|\" between episodes")
        .Value("EpiCount", spell.ItemText("EpiCount"));
  }
  RunSpellChain(spell);
  std::erase_if(spell.errors, IsEpisodeErrorGroup);
  DeriveTypeItems(spell);
  if (!valid || !episodesGrouped) {
    SetErrorHRG(spell);
    if (spell.trace != nullptr) [[unlikely]] {
      TraceEvent& event = spell.trace->Event(spell, "Group", "the spell did not group");
      if (!consistent) event.Value("SpellConsistencyChecker", "inconsistent");
      std::vector<std::string> failed;
      for (std::size_t index = 0; index < spell.episodes.size(); ++index) {
        if (!spell.episodes[index].success) {
          failed.push_back(Decimal(static_cast<int64_t>(index) + 1));
        }
      }
      if (!failed.empty()) event.List("EpisodesNotGrouped", std::move(failed));
      event.Outcome("HRG \"UZ01Z\", flag \"U\"");
    }
  }
  if (!IsErrorHRG(spell)) CopySpellSSC(spell);
  trimpointCalculator_.Apply(spell, true);
  spell.success = !IsErrorHRG(spell);
}

void APCProcessor::RunSpellChain(SpellRecord& spell) const {
  combinationLogic_.ApplyCombinations(spell);
  spellGrouper_.Apply(spell);
  AssignDiagnosisCC(spell);
  if (!spell.episodes.empty() && spell.episodes.front().HasItem("TraumaHRG")) {
    multipleTraumaGrouper_.Apply(spell);
  }
  burnLogic_.EvaluateBurn(spell);
  procedureGrouper_.Apply(spell);
  exceptionGrouper_.Apply(spell);
  diagnosisGrouper_.Apply(spell);
  SelectHRG(spell);
  spellPbcGrouper_.ApplySpell(spell);
}

}  // namespace veltra
