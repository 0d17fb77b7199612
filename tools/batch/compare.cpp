#include "batch/compare.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "batch/compare_why.h"
#include "batch/file_checks.h"
#include "batch/layout.h"
#include "batch/output_file.h"
#include "batch/reply_json.h"
#include "batch/spell_grouper.h"
#include "batch/summary.h"

namespace veltra::tool {
namespace {

// An output item as one cell: texts as they are, arrays joined with ";", errors as
// "Field: Message" joined with "; ", absent as empty.
std::string CellText(const rapidjson::Value* value) {
  if (value == nullptr) return {};
  if (value->IsBool()) return value->GetBool() ? "true" : "false";
  if (value->IsInt64()) return std::to_string(value->GetInt64());
  if (!value->IsArray()) return std::string(TextOf(*value));
  std::string text;
  for (const rapidjson::Value& element : value->GetArray()) {
    if (element.IsObject()) {
      if (!text.empty()) text += "; ";
      const rapidjson::Value* field = Member(element, "Field");
      const rapidjson::Value* message = Member(element, "Message");
      text.append(field ? TextOf(*field) : "").append(": ").append(message ? TextOf(*message) : "");
    } else {
      if (!text.empty()) text += ';';
      text.append(TextOf(element));
    }
  }
  return text;
}

// The names of the output items (every member but "Episodes") that differ between two records.
void ChangedItems(const rapidjson::Value& before, const rapidjson::Value& after,
                  std::vector<std::string>& changed) {
  changed.clear();
  auto skipped = [](std::string_view name) { return name == "Episodes"; };
  if (before.IsObject()) {
    for (const auto& member : before.GetObject()) {
      const std::string_view name = TextOf(member.name);
      if (skipped(name)) continue;
      const rapidjson::Value* other = Member(after, name);
      if (other == nullptr || *other != member.value) changed.emplace_back(name);
    }
  }
  if (after.IsObject()) {
    for (const auto& member : after.GetObject()) {
      const std::string_view name = TextOf(member.name);
      if (!skipped(name) && Member(before, name) == nullptr) changed.emplace_back(name);
    }
  }
}

// A reply that is not a reply to a spell counts as one "PLUGIN" error and no episodes, as the
// batch run reads the old set's replies.
void ReadReply(std::string_view text, rapidjson::Document& reply) {
  reply.Parse(text.data(), text.size());
  const rapidjson::Value* episodes = reply.HasParseError() ? nullptr : Member(reply, "Episodes");
  if (episodes != nullptr && episodes->IsArray()) return;
  reply.Parse(R"({"Errors":[{"Field":"PLUGIN","Message":"No reply for this spell"}],)"
              R"("Episodes":[]})");
}

std::string ChapterOf(std::string_view hrg) { return hrg.empty() ? "-" : std::string(1, hrg[0]); }

struct CompareChunk : ObservedChunk {
  std::string rows;
  CompareTotals totals;
};

class CompareObserver : public SpellObserver {
 public:
  CompareObserver(const GroupingSet& newSet, const CompareOptions& options,
                  std::vector<std::string> fileNames, OutputFile* changes)
      : newSet_(newSet), options_(options), fileNames_(std::move(fileNames)), changes_(changes) {}

  bool Start(const BatchLayout& layout, const MethodSchema& schema, int threads,
             BatchListener& listener, std::string& failure) override {
    if (!ReadMethodSchema(newSet_.Schema(), schema.name, newSchema_, failure)) {
      failure = "the new set (--new): " + failure;
      return false;
    }
    idColumn_ = layout.idColumn;
    totals_.spellLevel = !schema.hideSpellOutput;
    std::vector<std::string> notes;
    newLayout_ = BuildLayout(layout.header, newSchema_, notes, options_.batch.carried);
    WarnUnknownItems(layout, listener);
    ListItems(schema);
    for (int i = 0; i < threads; ++i) {
      workers_.push_back(std::make_unique<Worker>(newSet_, newSchema_, newLayout_));
    }
    if (changes_ != nullptr) {
      std::string text;
      CsvRowWriter out(text);
      for (const char* name : {"File", "Line", "SpellId", "Id", "Level", "Changed"}) out.Cell(name);
      for (const std::string& item : items_) {
        out.Cell("Old." + item);
        out.Cell("New." + item);
      }
      out.EndRow();
      changes_->Write(text);
    }
    return true;
  }

  void Spell(int worker, const SpellRows& spell, const std::string& request,
             const rapidjson::Value& before, ChunkResult& result) override {
    Worker& own = *workers_[static_cast<std::size_t>(worker)];
    const std::string& newRequest = sameRequest_ ? request : own.grouper.BuildRequest(spell);
    rapidjson::Document after;
    ReadReply(newSet_.Process(newRequest, own.buffer), after);
    if (result.observed == nullptr) result.observed = std::make_unique<CompareChunk>();
    auto& chunk = static_cast<CompareChunk&>(*result.observed);
    const rapidjson::Value& oldEpisodes = *Member(before, "Episodes");
    const rapidjson::Value& newEpisodes = *Member(after, "Episodes");
    const rapidjson::Value empty(rapidjson::kObjectType);
    auto episodeOf = [&](const rapidjson::Value& episodes,
                         std::size_t i) -> const rapidjson::Value& {
      return i < episodes.Size() ? episodes[static_cast<rapidjson::SizeType>(i)] : empty;
    };
    ++chunk.totals.spells;
    const uint64_t rowsBefore = chunk.totals.rowsChanged;
    auto count = [&](const rapidjson::Value& from, const rapidjson::Value& to) {
      const auto* moved = CountRecord(from, to, chunk.totals);
      if (moved == nullptr || options_.why == 0 || chunk.totals.examples.count(*moved)) return;
      const EpisodeRow& first = spell.rows.front();
      chunk.totals.examples.emplace(*moved, MoveExample{spell.spellId, fileNames_[first.file],
                                                        first.line, request, newRequest});
    };
    ChangedItems(before, after, own.changed);
    if (!own.changed.empty())
      WriteRow(spell, spell.rows.front(), "spell", before, after, own, chunk);
    if (totals_.spellLevel) count(before, after);
    for (std::size_t i = 0; i < spell.rows.size(); ++i) {
      const rapidjson::Value& oldEpisode = episodeOf(oldEpisodes, i);
      const rapidjson::Value& newEpisode = episodeOf(newEpisodes, i);
      if (!totals_.spellLevel) count(oldEpisode, newEpisode);
      ChangedItems(oldEpisode, newEpisode, own.changed);
      if (!own.changed.empty()) {
        WriteRow(spell, spell.rows[i], "episode", oldEpisode, newEpisode, own, chunk);
      }
    }
    if (chunk.totals.rowsChanged > rowsBefore) ++chunk.totals.spellsChanged;
  }

  void Take(ChunkResult& result) override {
    auto* chunk = static_cast<CompareChunk*>(result.observed.get());
    if (chunk == nullptr) return;
    if (changes_ != nullptr) changes_->Write(chunk->rows);
    totals_.Merge(chunk->totals);
  }

  const CompareTotals& totals() const { return totals_; }

 private:
  struct Worker {
    Worker(const GroupingSet& set, const MethodSchema& schema, const BatchLayout& layout)
        : grouper(set, schema, layout, GrouperSettings{}) {}
    SpellGrouper grouper;
    std::vector<char> buffer;
    std::vector<std::string> changed;
    std::string scratch;
  };

  // Input items given by the header that one set knows and the other does not: each set is sent
  // only the items it knows.
  void WarnUnknownItems(const BatchLayout& layout, BatchListener& listener) {
    auto namesOf = [](const BatchLayout& of) {
      std::vector<std::string> names;
      for (const ItemColumns& item : of.items) names.push_back(item.name);
      return names;
    };
    const std::vector<std::string> oldNames = namesOf(layout);
    const std::vector<std::string> newNames = namesOf(newLayout_);
    sameRequest_ = oldNames == newNames;
    for (std::size_t i = 0; sameRequest_ && i < layout.items.size(); ++i) {
      sameRequest_ = layout.items[i].columns == newLayout_.items[i].columns &&
                     layout.items[i].joined == newLayout_.items[i].joined;
    }
    auto warn = [&](const std::vector<std::string>& names, const std::vector<std::string>& others,
                    const char* known, const char* unknown) {
      for (const std::string& name : names) {
        if (std::find(others.begin(), others.end(), name) != others.end()) continue;
        listener.Warning({fileNames_.front(), 1, 1,
                          "the column of " + name + " is an input item of the " + known +
                              " set only: the " + unknown +
                              " set does not know it and is not "
                              "sent it"});
      }
    };
    warn(oldNames, newNames, "old", "new");
    warn(newNames, oldNames, "new", "old");
  }

  // The output items of both sets, episode items first, then spell items, then "Errors".
  void ListItems(const MethodSchema& schema) {
    std::unordered_set<std::string> seen{"Errors"};
    const MethodSchema* schemas[] = {&schema, &newSchema_};
    for (const MethodSchema* of : schemas) {
      for (const SchemaField& field : of->outputEpisodeFields) {
        if (seen.insert(field.name).second) items_.push_back(field.name);
      }
    }
    for (const MethodSchema* of : schemas) {
      for (const SchemaField& field : of->outputSpellFields) {
        if (seen.insert(field.name).second) items_.push_back(field.name);
      }
    }
    items_.push_back("Errors");
  }

  // Counts one record; returns its transition when its HRG moved.
  static const std::pair<std::string, std::string>* CountRecord(const rapidjson::Value& before,
                                                                const rapidjson::Value& after,
                                                                CompareTotals& totals) {
    const rapidjson::Value* oldHrg = Member(before, "HRG");
    const rapidjson::Value* newHrg = Member(after, "HRG");
    const std::string_view from = oldHrg ? TextOf(*oldHrg) : std::string_view();
    const std::string_view to = newHrg ? TextOf(*newHrg) : std::string_view();
    ++totals.records;
    ++totals.chapters[ChapterOf(from)].oldCount;
    ++totals.chapters[ChapterOf(to)].newCount;
    if (from == to) return nullptr;
    ++totals.moved;
    ++totals.chapters[ChapterOf(from)].movedOut;
    ++totals.chapters[ChapterOf(to)].movedIn;
    auto entry = totals.transitions.try_emplace({std::string(from), std::string(to)}, 0).first;
    ++entry->second;
    return &entry->first;
  }

  void WriteRow(const SpellRows& spell, const EpisodeRow& row, std::string_view level,
                const rapidjson::Value& before, const rapidjson::Value& after, Worker& own,
                CompareChunk& chunk) const {
    ++chunk.totals.rowsChanged;
    for (const std::string& item : own.changed) ++chunk.totals.itemsChanged[item];
    if (changes_ == nullptr) return;
    CsvRowWriter out(chunk.rows);
    out.Cell(fileNames_[row.file]);
    out.Cell(std::to_string(row.line));
    out.Cell(spell.spellId);
    out.Cell(level == "episode" && idColumn_ ? std::string_view(row.cells[*idColumn_])
                                             : std::string_view());
    out.Cell(level);
    own.scratch.clear();
    for (const std::string& item : own.changed) {
      if (!own.scratch.empty()) own.scratch += ';';
      own.scratch += item;
    }
    out.Cell(own.scratch);
    for (const std::string& item : items_) {
      out.Cell(CellText(Member(before, item)));
      out.Cell(CellText(Member(after, item)));
    }
    out.EndRow();
  }

  const GroupingSet& newSet_;
  const CompareOptions& options_;
  std::vector<std::string> fileNames_;
  OutputFile* changes_;
  MethodSchema newSchema_;
  BatchLayout newLayout_;
  std::optional<std::size_t> idColumn_;
  bool sameRequest_ = false;
  std::vector<std::string> items_;
  std::vector<std::unique_ptr<Worker>> workers_;
  CompareTotals totals_;
};

}  // namespace

void CompareTotals::Merge(const CompareTotals& other) {
  records += other.records;
  moved += other.moved;
  spells += other.spells;
  spellsChanged += other.spellsChanged;
  rowsChanged += other.rowsChanged;
  for (const auto& [key, count] : other.transitions) transitions[key] += count;
  for (const auto& [chapter, moves] : other.chapters) {
    ChapterMoves& own = chapters[chapter];
    own.oldCount += moves.oldCount;
    own.newCount += moves.newCount;
    own.movedOut += moves.movedOut;
    own.movedIn += moves.movedIn;
  }
  for (const auto& [item, count] : other.itemsChanged) itemsChanged[item] += count;
  for (const auto& [key, example] : other.examples) examples.emplace(key, example);
}

std::vector<std::pair<std::pair<std::string, std::string>, uint64_t>> CompareTotals::Largest()
    const {
  std::vector<std::pair<std::pair<std::string, std::string>, uint64_t>> largest(transitions.begin(),
                                                                                transitions.end());
  std::stable_sort(largest.begin(), largest.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return largest;
}

void CompareTotals::Print(std::FILE* out, std::size_t shown) const {
  auto count = [](uint64_t n) { return static_cast<unsigned long long>(n); };
  const char* unit = spellLevel ? "spell" : "episode";
  std::fprintf(out,
               "compared %llu spells with both sets: %llu changed in some output item (%llu "
               "rows of changes)\n",
               count(spells), count(spellsChanged), count(rowsChanged));
  std::fprintf(out, "%s HRGs moved: %llu of %llu (%.1f%%)\n", unit, count(moved), count(records),
               Percent(moved, records));
  if (moved == 0) {
    std::fprintf(out, "no %s HRG moves: the two sets give every %s the same HRG\n", unit, unit);
  } else {
    const auto largest = Largest();
    std::fprintf(out, "transitions (old HRG -> new HRG, %ss, share of all %ss):\n", unit, unit);
    for (std::size_t i = 0; i < largest.size() && i < shown; ++i) {
      const auto& [hrgs, n] = largest[i];
      std::fprintf(out, "  %-8s -> %-8s %10llu  %5.1f%%\n", hrgs.first.c_str(), hrgs.second.c_str(),
                   count(n), Percent(n, records));
    }
    if (largest.size() > shown) {
      std::fprintf(out, "  (%zu smaller transitions not shown)\n", largest.size() - shown);
    }
    std::fprintf(out, "by chapter (old, new, moved out, moved in):\n");
    for (const auto& [chapter, moves] : chapters) {
      std::fprintf(out, "  %-2s %10llu %10llu %10llu %10llu\n", chapter.c_str(),
                   count(moves.oldCount), count(moves.newCount), count(moves.movedOut),
                   count(moves.movedIn));
    }
  }
  if (!itemsChanged.empty()) {
    std::fprintf(out, "output items that differ (rows):");
    for (const auto& [item, n] : itemsChanged)
      std::fprintf(out, " %s %llu", item.c_str(), count(n));
    std::fprintf(out, "\n");
  }
}

CompareOutcome RunCompare(const GroupingSet& oldSet, const GroupingSet& newSet,
                          const CompareOptions& options, BatchListener& listener) {
  CompareOutcome outcome;
  BatchOptions batch = options.batch;
  batch.discardOutput = true;
  batch.output.clear();
  batch.errors.clear();
  batch.explain.clear();
  std::vector<std::string> fileNames;
  for (const std::string& name : batch.inputs) {
    fileNames.push_back(name == "-" ? "standard input" : name);
  }
  if (fileNames.empty()) fileNames.push_back("standard input");
  OutputFile changes;
  if (!options.changes.empty()) {
    std::vector<NamedFile> inputs;
    for (const std::string& name : batch.inputs) inputs.push_back({name, "the input"});
    if (inputs.empty()) inputs.push_back({"-", "the input"});
    if (!CheckDistinctFiles(inputs, {{options.changes, "the changes file (-o)"}},
                            outcome.batch.failure)) {
      outcome.batch.exitCode = 2;
      return outcome;
    }
    if (!changes.Open(options.changes, outcome.batch.failure)) return outcome;
  }
  CompareObserver observer(newSet, options, fileNames, changes.is_open() ? &changes : nullptr);
  batch.observer = &observer;
  outcome.batch = RunBatch(oldSet, batch, listener);
  if (!outcome.batch.failure.empty()) return outcome;
  if (changes.is_open() && (changes.failed() || !changes.Commit(outcome.batch.failure))) {
    if (outcome.batch.failure.empty()) outcome.batch.failure = changes.FailureText();
    outcome.batch.failure += "; nothing is written";
    outcome.batch.exitCode = 1;
    return outcome;
  }
  outcome.totals = observer.totals();
  outcome.why = ExplainMoves(oldSet, newSet, outcome.totals, options.why);
  return outcome;
}

}  // namespace veltra::tool
