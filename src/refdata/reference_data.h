// Everything the grouping methods know about codes, loaded once from the seven enciphered
// reference files and read-only afterwards. Tables keep stable addresses for their entries: rules
// point at lists, trigger entries and groups at rule sets, and grouping methods keep references to
// code maps that they resolve once, when they initialise. The codes and HRG texts of the tables
// are views into the text pool of the ReferenceData that loaded them; the pool's storage never
// moves, so a moved ReferenceData keeps every text where it was. A prepared ReferenceData may be
// read by any number of threads at once.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <boost/unordered/unordered_map.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/code_table.h"
#include "refdata/entry_lines.h"
#include "refdata/packed_text.h"
#include "refdata/reference_files.h"
#include "refdata/text_pool.h"
#include "util/field_types.h"
#include "util/string_hash.h"

namespace veltra {

template <typename Value>
using FlatTextMap = boost::unordered_flat_map<std::string, Value, StringHash, StringEqual>;
// Node-based: the address of every value stays valid while the table grows.
template <typename Value>
using StableTextMap = boost::unordered_map<std::string, Value, StringHash, StringEqual>;
// Keyed by views into the text pool (or other storage that outlives the table).
template <typename Value>
using FlatViewMap = boost::unordered_flat_map<std::string_view, Value, StringHash, StringEqual>;
using TextSet = boost::unordered_flat_set<std::string_view, StringHash, StringEqual>;

// Code to value (an amount for the sum rules, a level for the nested rules, a rank for the
// hierarchies); -1 for a code whose value column was empty or not a whole number. The lists hold
// most of the rows of the tables: 8 bytes a slot for a code of four bytes (code_table.h).
using ListMap = CodeTable;
// The codes of one validation list, each with the line of its first row in the file (0 for a
// list built by hand).
using ValidationList = CodeTable;

enum class RuleType : uint8_t {
  kDataItemInList = 0,
  kNestedDataItemInList = 1,
  kDGVPInList = 2,
  kNestedDGVPInList = 3,
  kTrue = 4,
  kSumListValues = 5,
  kSumDistinctValues = 6,
  kRelDataItemInList = 7,
  kAllDataItemInList = 8,
  kNextDataItemInList = 9,
};

// The names of the rule types as the rule definitions write them, in the order of RuleType.
inline constexpr std::string_view kRuleTypeNames[] = {"DataItemInList",
                                                      "NestedDataItemInList",
                                                      "DGVPInList",
                                                      "NestedDGVPInList",
                                                      "True",
                                                      "SumListValues",
                                                      "SumDistinctValues",
                                                      "RelDataItemInList",
                                                      "AllDataItemInList",
                                                      "NextDataItemInList"};

inline std::string_view RuleTypeName(RuleType type) {
  return kRuleTypeNames[static_cast<std::size_t>(type)];
}

struct Rule {
  RuleType type = RuleType::kTrue;
  int32_t line = 0;  // of its row in the rule definitions file; 0 when not loaded from one
  std::string dataItem;
  const ListMap* list = nullptr;  // absent behaves as an empty list
  int32_t first = 1;
  int32_t last = 1;
  int16_t threshold = 0;
  // Resolved when the rule is loaded, so that evaluation needs no name work of its own.
  FieldType dataItemKind = FieldType::kNotListed;  // field type of dataItem
  std::string oldItem;                             // dataItem followed by "Old"
  // The slots of dataItem and oldItem among the known names of their kind (util/item_names.h);
  // -1 when not known, and the item is then found by its name.
  int16_t dataItemSlot = -1;
  int16_t oldItemSlot = -1;
};

// Fills the fields a rule's evaluation relies on from its final `dataItem`: `dataItemKind` (its
// field type), `oldItem` (its name followed by "Old") and their slots. Called once per rule when
// it is loaded.
inline void ResolveRuleItem(Rule& rule) {
  const ItemRef item = ResolveItem(rule.dataItem);
  rule.dataItemKind = item.type;
  rule.dataItemSlot = static_cast<int16_t>(item.slot);
  rule.oldItem = rule.dataItem + "Old";
  const ItemRef old = ResolveItem(rule.oldItem);
  rule.oldItemSlot = old.type == FieldType::kMulti ? static_cast<int16_t>(old.slot) : -1;
}

using RuleSet = std::vector<Rule>;

struct TriggerEntry {
  std::string_view hrg;
  std::string_view errorCode;
  std::string_view detail;
  const RuleSet* rules = nullptr;
};

// Trigger groups and their entries live in blocks owned by the ReferenceData (see
// AllocateTriggerGroups), one block each for a whole trigger file, and are read through spans.
struct TriggerGroup {
  const RuleSet* gate = nullptr;
  std::span<const TriggerEntry> entries;
};

using TriggerGroups = std::span<const TriggerGroup>;
// Code to the ordered trigger groups of that code, within one stage and code type.
using CodeMap = FlatViewMap<TriggerGroups>;
// Code type to its code map, within one stage.
using StageMap = StableTextMap<CodeMap>;

struct TrimpointRecord {
  std::string_view hrg;
  int32_t value1 = 0;
  int32_t value2 = 0;
  int32_t value3 = 0;
  int32_t line = 0;  // of the row that last set it; 0 when not loaded from a file
};

// The lines the entries of the tables were read from (see entry_lines.h).
struct EntryLines {
  TableLines<ListMap> lists;
  BlockLines<TriggerEntry> triggers;
  BlockLines<TriggerEntry> combinations;
};

// Raised by a loader when a row names a list or rule set that does not exist. what() is exactly
// the text CS_LastError tells the host; where() names the file, its line and the missing name
// (for example `RuleDefs.csv.enc line 12: no list "Nope"`), for hosts that are told more.
// Prepare catches it; nothing else does.
class ReferenceDataError : public std::runtime_error {
 public:
  ReferenceDataError(const char* message, std::string where)
      : std::runtime_error(message), where_(std::move(where)) {}
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

// A folder text as messages show it: whole when of ordinary length, else its last 200 bytes
// after "...".
std::string FolderAsShown(const std::string& folder);

// What a load tells beside its result. The warnings say where a file was not read to its end:
// reading stopped before the end of its text (a row of another field count, a blank line), the
// text does not end with a line feed, the file is not a whole number of 8-byte blocks, or its
// rows hold control bytes; each names the file and the line. Loading follows the reading rules
// all the same: a warning changes no table.
struct LoadNotes {
  bool computeDigests = false;  // in: the SHA-256 of each file as it is read, into `digests`
  std::vector<std::string> warnings;
  std::array<std::string, kReferenceFiles.size()> digests;  // hex, in kReferenceFiles order
  // Set when the load failed because a file could not be opened (rather than read wrongly).
  bool fileUnreadable = false;
};

class ReferenceData {
 public:
  FlatTextMap<std::string> codeDescriptions;
  StableTextMap<ValidationList> validationLists;
  StableTextMap<ListMap> lists;
  StableTextMap<RuleSet> ruleSets;
  StableTextMap<StageMap> triggers;
  FlatViewMap<std::vector<TriggerEntry>> combinations;
  FlatViewMap<TrimpointRecord> trimpoints;
  // Where each entry above was read; grouping never looks at it.
  EntryLines lines;

  // A copy of `text` in this object's text pool, for keys and texts of the tables above; it lives
  // as long as this object (or the object it is moved into).
  std::string_view StoreText(std::string_view text) { return texts_.Store(text); }
  // Blocks of `count` trigger groups or entries, default-initialised, for the code maps of
  // `triggers` to view; they stay where they are for the life of this object (or the object it
  // is moved into).
  std::span<TriggerGroup> AllocateTriggerGroups(std::size_t count);
  std::span<TriggerEntry> AllocateTriggerEntries(std::size_t count);

  // Loads the seven files from `folder` followed directly by each file name (the folder text ends
  // with its own separator), each loader first emptying its table. Returns the AND of the seven
  // loaders; a loader that fails does not stop the others. When `failure` is given and something
  // failed, it receives one line naming what (for example "cannot open <path>"; several failures
  // are joined with "; "); it never holds the key. Throws ReferenceDataError for a dangling list
  // or rule set name. The tables change only when all seven files loaded: after a false result or
  // an error they hold what they held before, so references into a previous load stay valid.
  // An empty key is refused (false) before any file is opened. Messages name the folder once,
  // at their start ("in FOLDER: ..."); a load error's where() then holds what failed before it
  // too. `notes`, when given, receives the warnings (and digests) of the files that were read.
  // Where the process may run on more than one processor, the files are read and deciphered on
  // one more thread while the tables are built (see ReferenceFilesAhead); that thread has ended
  // when Load returns or throws.
  bool Load(const std::string& folder, std::string_view key, std::string* failure = nullptr,
            LoadNotes* notes = nullptr);
  // Loads the seven tables from their deciphered texts, given in kReferenceFiles order, by the
  // same loaders and reading rules (for tests and fuzzing); messages name no folder.
  bool LoadTexts(std::span<const std::string_view, kReferenceFiles.size()> texts,
                 std::string* failure = nullptr, LoadNotes* notes = nullptr);

  // Lookups by exact text; null when absent. None of them inserts.
  const ListMap* FindList(std::string_view name) const;
  const ValidationList* FindValidationList(std::string_view name) const;
  const RuleSet* FindRuleSet(std::string_view name) const;
  const CodeMap* FindCodeMap(std::string_view stage, std::string_view codeType) const;
  const TriggerGroups* FindTriggerGroups(std::string_view stage, std::string_view codeType,
                                         std::string_view code) const;
  const std::vector<TriggerEntry>* FindCombinations(std::string_view code) const;
  const TrimpointRecord* FindTrimpoint(std::string_view hrg) const;

 private:
  TextPool texts_;
  std::vector<std::unique_ptr<TriggerGroup[]>> groupBlocks_;
  std::vector<std::unique_ptr<TriggerEntry[]>> entryBlocks_;
};

// Finds a code's trigger groups in a code map; null when the map is null or lacks the code.
inline const TriggerGroups* FindCode(const CodeMap* map, std::string_view code) {
  if (map == nullptr) return nullptr;
  auto found = map->find(code);
  return found == map->end() ? nullptr : &found->second;
}

// A list value of a code; nullptr-safe; false when the list is absent or lacks the code.
inline bool ListValue(const ListMap* list, std::string_view code, int32_t& value) {
  if (list == nullptr) return false;
  const int32_t* found = list->FindValue(code);
  if (found == nullptr) return false;
  value = *found;
  return true;
}

inline bool InList(const ListMap* list, std::string_view code) {
  return list != nullptr && list->contains(code);
}

}  // namespace veltra
