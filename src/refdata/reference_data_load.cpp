// Loading of the seven reference files into the tables of ReferenceData, in their fixed order.
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refdata/encrypted_csv_reader.h"
#include "refdata/page_memory.h"
#include "refdata/reference_data.h"
#include "refdata/reference_files_ahead.h"
#include "refdata/trigger_layout.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr const char* kRuleListMissing = "InputRules - Rule list missing from list database";
constexpr const char* kTriggerRuleMissing = "ImportTriggers  - Rule missing from table";
constexpr const char* kCombinationRuleMissing = "ImportCombination - Rule missing from table";

// An optional sign followed by one or more decimal digits and nothing else, within the signed
// 32-bit range.
bool ToWholeNumber(std::string_view text, int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, magnitude);
  if (failure != std::errc() || stop != end) return false;
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) return false;
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                   : static_cast<int32_t>(magnitude);
  return true;
}

// The rule type a RuleDefs name stands for, the name compared ignoring the case of ASCII letters;
// false for a name that is none of the ten.
bool RuleTypeOf(std::string_view name, RuleType& type) {
  std::string upperName(name);
  UpperCaseAscii(upperName);
  for (std::size_t i = 0; i < std::size(kRuleTypeNames); ++i) {
    std::string upperType(kRuleTypeNames[i]);
    UpperCaseAscii(upperType);
    if (upperName == upperType) {
      type = static_cast<RuleType>(i);
      return true;
    }
  }
  return false;
}

// Values by the line that gave them, in blocks small enough to be reused once freed, so that
// loading leaves no large hole behind.
class ValuesByLine {
 public:
  void Set(int32_t line, int32_t value) {
    const std::size_t index = static_cast<std::size_t>(line);
    while (blocks_.size() <= index / kBlockSize) {
      blocks_.push_back(std::make_unique<int32_t[]>(kBlockSize));
    }
    blocks_[index / kBlockSize][index % kBlockSize] = value;
  }
  int32_t Get(int32_t line) const {
    const std::size_t index = static_cast<std::size_t>(line);
    return blocks_[index / kBlockSize][index % kBlockSize];
  }

 private:
  static constexpr std::size_t kBlockSize = 8192;
  std::vector<std::unique_ptr<int32_t[]>> blocks_;
};

// The field counts each file's loader reads rows of, as warnings name them.
std::string_view ExpectedFields(std::string_view file) {
  if (file == kValidationListsFile) return "2";
  if (file == kRuleDefsFile) return "7";
  if (file == kTriggersFile) return "9 or more";
  if (file == kCodeFile) return "4";
  if (file == kTrimpointFile) return "6 or more";
  return "3";  // Lists, Combination
}

std::string Fields(int32_t count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

std::string Line(uint64_t line) { return " line " + std::to_string(line); }

// The warnings about where reading `file` stopped, as LoadNotes describes them.
void AddReadWarnings(std::string_view file, const ReadEnd& end, std::vector<std::string>& out) {
  const std::string name(file);
  if (end.stoppedEarly()) {
    std::string text = name + Line(end.stopLine) + ": reading stopped before the end of the text: ";
    text += end.stopFields == 0 ? std::string("the row there is incomplete")
                                : "the row there has " + Fields(end.stopFields);
    text += " where " + std::string(ExpectedFields(file)) + " are expected";
    text +=
        end.textFollows ? ", and the rows after it are not loaded" : "; the file may be cut short";
    out.push_back(std::move(text));
  } else if (!end.endsWithLineFeed) {
    out.push_back(name + Line(end.lastTextLine) +
                  ": the text does not end with a line feed: the file may be cut short (its last "
                  "row was loaded as it stands)");
  }
  if (end.enciphered && end.bytes % BlowfishCipher::kBlockSize != 0) {
    out.push_back(name + " is " + std::to_string(end.bytes) +
                  " bytes long, not a whole number of 8-byte blocks: it may be cut short, and "
                  "its last block deciphers to nothing defined");
  }
  if (end.controlBytes > 0) {
    out.push_back(name + Line(end.firstControlLine) + ": a control byte in the text (" +
                  std::to_string(end.controlBytes) + " in the rows read): the file may be damaged");
  }
  if (end.readError) out.push_back(name + ": a read error ended the file early");
}

// The loaders. Each empties its table, opens its file and reads rows while they have the field
// count it expects. False when the file cannot be opened, or (Trimpoint) a bad number follows
// the header rows; `failure` then says why.
class Loader {
 public:
  using FilesAhead = std::array<DecipheredFile, kReferenceFiles.size()>;
  // The files come from `texts` when given, else from `ahead` when given (read and deciphered by
  // another thread), else from `folder`.
  Loader(ReferenceData& data, const std::string& folder, std::string_view key, LoadNotes* notes,
         const std::span<const std::string_view, kReferenceFiles.size()>* texts = nullptr,
         FilesAhead* ahead = nullptr)
      : data_(data), folder_(folder), key_(key), notes_(notes), texts_(texts), ahead_(ahead) {
    if (notes_ && notes_->computeDigests) reader_.ComputeDigest();
  }

  // Runs one of the loaders below; when it read its file, notes where reading stopped.
  bool Run(bool (Loader::*load)()) {
    opened_ = false;
    const bool loaded = (this->*load)();
    if (loaded && opened_ && notes_ != nullptr) NoteWhereReadingStopped();
    return loaded;
  }

  bool ValidationLists();
  bool Lists();
  bool RuleDefs();
  bool Triggers();
  bool Combinations();
  bool Codes();
  bool Trimpoints();

  const std::string& failure() const { return failure_; }

 private:
  bool Open(std::string_view file, CsvDialect dialect);
  void NoteWhereReadingStopped();
  int32_t ReadRow();
  std::string Where(std::string_view what, const std::string& name) const;
  void Fail(const std::string& why);
  const RuleSet* RuleSetOrThrow(const std::string& name, const char* error) const;
  // The rule set a row names, as RuleSetOrThrow, when the name differs from `last`'s.
  struct RuleSetByName {
    std::string name;
    const RuleSet* rules = nullptr;
  };
  const RuleSet* RuleSetOf(RuleSetByName& last, const std::string& name, const char* error) const;
  bool ReadTrimpointRow(bool& headerPhase);
  std::string_view Stored(std::string_view text);
  // A code for a list's table: a short one is held in its slot and needs no stored copy.
  std::string_view ListCode(std::string_view code) {
    return code.size() <= PackedText::kInlineBytes ? code : Stored(code);
  }
  template <typename Map>
  typename Map::iterator Slot(Map& map, std::string_view code);

  ReferenceData& data_;
  const std::string& folder_;
  std::string_view key_;
  LoadNotes* notes_;
  const std::span<const std::string_view, kReferenceFiles.size()>* texts_;
  FilesAhead* ahead_;
  bool opened_ = false;
  EncryptedCsvReader reader_;
  std::string_view file_;
  int32_t line_ = 0;  // of the row last read, counting a skipped header line
  std::string failure_;
  // The texts stored so far: the same codes recur over the lists and the trigger file, and few
  // distinct output texts over many rows, so each is stored once. Kept only while the load runs,
  // in pages of its own.
  boost::unordered_flat_set<std::string_view, StringHash, StringEqual,
                            PageAllocator<std::string_view>>
      stored_;
};

std::string_view Loader::Stored(std::string_view text) {
  if (text.empty()) return {};
  auto [slot, inserted] = stored_.insert(text);
  // A new text enters as the caller's view and is then pointed at its stored copy: the same bytes,
  // so the same hash and place in the set.
  if (inserted) const_cast<std::string_view&>(*slot) = data_.StoreText(text);
  return *slot;
}

// The entry of `code` in a table keyed by stored texts, created (its key stored) when absent. A
// code already in the table is already among the stored texts, so asking for it stores nothing.
template <typename Map>
typename Map::iterator Loader::Slot(Map& map, std::string_view code) {
  return map.try_emplace(Stored(code)).first;
}

bool Loader::Open(std::string_view file, CsvDialect dialect) {
  file_ = file;
  line_ = dialect.skipFirstLine ? 1 : 0;
  const std::size_t index = static_cast<std::size_t>(
      std::find(kReferenceFiles.begin(), kReferenceFiles.end(), file) - kReferenceFiles.begin());
  if (texts_ != nullptr) {
    reader_.OpenMemory((*texts_)[index], {}, dialect);
    opened_ = true;
    return true;
  }
  const bool open = ahead_ != nullptr ? reader_.OpenAhead((*ahead_)[index], dialect)
                                      : reader_.Open(folder_ + std::string(file), key_, dialect);
  if (!open) {
    Fail("cannot open " + std::string(file) + ": " + reader_.openError());
    if (notes_ != nullptr) notes_->fileUnreadable = true;
    return false;
  }
  opened_ = true;
  if (reader_.deciphersToText()) return true;
  const bool explained = failure_.find("does not decipher") != std::string::npos;
  Fail(std::string(file) + " does not decipher to CSV text" +
       (explained ? std::string(" either")
                  : std::string(": the reference data key is probably wrong (it is set with the "
                                "environment variable VELTRA_REFERENCE_DATA_KEY or the key file "
                                "VELTRA_REFERENCE_DATA_KEY_FILE names, or by the host with "
                                "CS_SetReferenceDataKey), or the file is not enciphered")));
  return false;
}

void Loader::NoteWhereReadingStopped() {
  const ReadEnd end = reader_.Finish();
  AddReadWarnings(file_, end, notes_->warnings);
  if (notes_->computeDigests) {
    const std::size_t index = static_cast<std::size_t>(
        std::find(kReferenceFiles.begin(), kReferenceFiles.end(), file_) - kReferenceFiles.begin());
    notes_->digests[index] = reader_.HexDigest();
  }
}

int32_t Loader::ReadRow() {
  ++line_;
  return reader_.ReadRow();
}

std::string Loader::Where(std::string_view what, const std::string& name) const {
  return std::string(file_) + " line " + std::to_string(line_) + ": no " + std::string(what) +
         " \"" + name + "\"";
}

void Loader::Fail(const std::string& why) {
  if (!failure_.empty()) failure_ += "; ";
  failure_ += why;
}

const RuleSet* Loader::RuleSetOrThrow(const std::string& name, const char* error) const {
  const RuleSet* rules = data_.FindRuleSet(name);
  if (rules == nullptr) throw ReferenceDataError(error, Where("rule set", name));
  return rules;
}

const RuleSet* Loader::RuleSetOf(RuleSetByName& last, const std::string& name,
                                 const char* error) const {
  if (last.rules != nullptr && last.name == name) return last.rules;
  last.rules = RuleSetOrThrow(name, error);
  last.name = name;
  return last.rules;
}

bool Loader::ValidationLists() {
  data_.validationLists.clear();
  if (!Open(kValidationListsFile, kPlainDialect)) return false;
  // The rows of one list follow one another: a list is looked up again only when the name changes.
  std::string listName;
  ValidationList* list = nullptr;
  while (ReadRow() == 2) {
    if (list == nullptr || reader_.field(0) != listName) {
      listName = reader_.field(0);
      list = &data_.validationLists[listName];
    }
    list->try_emplace(ListCode(reader_.field(1)), line_);
  }
  return true;
}

bool Loader::Lists() {
  data_.lists.clear();
  data_.lines.lists.Clear();
  if (!Open(kListsFile, kPlainDialect)) return false;
  // While the file is read, each code's slot holds the line of the row that set it last, and the
  // values wait by line; then every list is walked once to put its values back and keep its
  // lines in the order it iterates its codes.
  ValuesByLine values;
  std::string listName;  // as in ValidationLists
  ListMap* list = nullptr;
  while (ReadRow() == 3) {
    int32_t value = -1;
    if (!ToWholeNumber(reader_.field(2), value)) value = -1;
    if (list == nullptr || reader_.field(0) != listName) {
      listName = reader_.field(0);
      list = &data_.lists[listName];
    }
    (*list)[ListCode(reader_.field(1))] = line_;
    values.Set(line_, value);
  }
  std::size_t codeCount = 0;
  for (const auto& [name, codes] : data_.lists) codeCount += codes.size();
  data_.lines.lists.Reserve(data_.lists.size(), codeCount);
  for (auto& [name, codes] : data_.lists) {
    const std::span<int32_t> lines = data_.lines.lists.Add(&codes, codes.size());
    std::size_t index = 0;
    for (auto&& [code, slot] : codes) {
      lines[index++] = slot;
      slot = values.Get(slot);
    }
  }
  return true;
}

bool Loader::RuleDefs() {
  data_.ruleSets.clear();
  if (!Open(kRuleDefsFile, kPlainDialect)) return false;
  // Carried from row to row: an empty first, last or list column keeps the previous row's value.
  Rule rule;
  while (ReadRow() == 7) {
    const std::string& setName = reader_.field(0);
    const std::string& firstText = reader_.field(3);
    const std::string& lastText = reader_.field(4);
    const std::string& thresholdText = reader_.field(5);
    const std::string& listName = reader_.field(6);
    if (setName.empty() || !RuleTypeOf(reader_.field(1), rule.type)) continue;
    rule.dataItem = reader_.field(2);
    int32_t first = rule.first;
    int32_t last = rule.last;
    int32_t threshold = 0;
    const bool numbersGood = (firstText.empty() || ToWholeNumber(firstText, first)) &&
                             (lastText.empty() || ToWholeNumber(lastText, last)) &&
                             (thresholdText.empty() || ToWholeNumber(thresholdText, threshold));
    rule.first = numbersGood ? first : 1;
    rule.last = numbersGood ? last : 1;
    rule.threshold = numbersGood ? static_cast<int16_t>(threshold) : 0;
    if (!listName.empty()) {
      rule.list = data_.FindList(listName);
      if (rule.list == nullptr) throw ReferenceDataError(kRuleListMissing, Where("list", listName));
    }
    if (rule.dataItem == "Diagnosis" && listName.find("_CC") != std::string::npos) {
      rule.dataItem += "CC";
    } else if (rule.dataItem == "EpiDur" && lastText == "4") {
      rule.dataItem += "Array";
    }
    ResolveRuleItem(rule);
    rule.line = line_;
    data_.ruleSets[setName].push_back(rule);
  }
  return true;
}

bool Loader::Triggers() {
  data_.triggers.clear();
  data_.lines.triggers.Clear();
  if (!Open(kTriggersFile, kHeaderDialect)) return false;
  TriggerLayout layout;
  // Rows that follow one another mostly share their stage, code type and rule sets: each is
  // looked up again only when it changes.
  RuleSetByName rulesOfRow;
  RuleSetByName gateOfRow;
  std::string lastStage;
  std::string lastCodeType;
  CodeMap* codeMap = nullptr;
  while (ReadRow() >= 9) {
    const std::string& stage = reader_.field(0);
    const std::string& hrg = reader_.field(4);
    if (hrg.empty()) continue;
    const RuleSet* rules = RuleSetOf(rulesOfRow, reader_.field(3), kTriggerRuleMissing);
    const RuleSet* gate = RuleSetOf(gateOfRow, reader_.field(6), kTriggerRuleMissing);
    const bool asProcedure = (stage.starts_with("Core") || stage.starts_with("URad")) &&
                             reader_.field(1) == "Combination";
    const std::string_view codeType = asProcedure ? std::string_view("OPCS") : reader_.field(1);
    if (codeMap == nullptr || stage != lastStage || codeType != lastCodeType) {
      lastStage = stage;
      lastCodeType = codeType;
      codeMap = &data_.triggers[lastStage][lastCodeType];
    }
    CodeMap& codes = *codeMap;
    const std::string_view code = Slot(codes, reader_.field(2))->first;
    const TriggerEntry entry{Stored(hrg), Stored(reader_.field(7)), Stored(reader_.field(8)),
                             rules};
    layout.Add(codes, code, gate, entry, line_);
  }
  layout.LayOut(data_);
  return true;
}

bool Loader::Combinations() {
  data_.combinations.clear();
  data_.lines.combinations.Clear();
  if (!Open(kCombinationFile, kHeaderDialect)) return false;
  FlatViewMap<std::vector<int32_t>> lines;
  while (ReadRow() == 3) {
    const std::string& code = reader_.field(0);
    if (code.empty()) continue;
    const RuleSet* rules = RuleSetOrThrow(reader_.field(1), kCombinationRuleMissing);
    const TriggerEntry entry{Stored(reader_.field(2)), {}, {}, rules};
    auto slot = Slot(data_.combinations, code);
    slot->second.push_back(entry);
    lines[slot->first].push_back(line_);
  }
  for (auto& [code, entries] : data_.combinations) {
    data_.lines.combinations.Keep(entries.data(), std::move(lines[code]));
  }
  return true;
}

bool Loader::Codes() {
  data_.codeDescriptions.clear();
  if (!Open(kCodeFile, kPlainDialect)) return false;
  while (ReadRow() == 4) {
    if (reader_.field(0) == "HRG6" && reader_.field(1) == "40" &&
        reader_.field(2).starts_with("UZ")) {
      data_.codeDescriptions[reader_.field(2)] = reader_.field(3);
    }
  }
  return true;
}

// One Trimpoint row: stored, skipped as a header, or (false) a bad number after the header rows.
bool Loader::ReadTrimpointRow(bool& headerPhase) {
  const std::string& hrg = reader_.field(0);
  if (hrg.empty()) {
    headerPhase = false;
    return true;
  }
  int32_t values[3] = {};
  bool present[3] = {};
  for (std::size_t column = 0; column < 3; ++column) {
    const std::string& text = reader_.field(3 + column);
    present[column] = !text.empty();
    if (present[column] && !ToWholeNumber(text, values[column])) return headerPhase;
  }
  auto slot = Slot(data_.trimpoints, hrg);
  TrimpointRecord& record = slot->second;
  record.hrg = slot->first;
  record.line = line_;
  if (present[0]) record.value1 = values[0];
  if (present[1]) record.value2 = values[1];
  if (present[2]) record.value3 = values[2];
  headerPhase = false;
  return true;
}

bool Loader::Trimpoints() {
  data_.trimpoints.clear();
  if (!Open(kTrimpointFile, kPlainDialect)) return false;
  bool headerPhase = true;
  for (int32_t row = 1; ReadRow() >= 6; ++row) {
    if (ReadTrimpointRow(headerPhase)) continue;
    Fail(std::string(kTrimpointFile) + ": row " + std::to_string(row) +
         " holds a number that is not a whole number");
    return false;
  }
  return true;
}

}  // namespace

namespace {

// Runs the seven loaders in their order into `fresh`; false when one failed (`failure` says
// why). A load error is raised again with what failed before it and `prefix` in its where().
bool LoadAll(Loader& loader, const std::string& prefix) {
  try {
    bool loaded = loader.Run(&Loader::ValidationLists);
    loaded = loader.Run(&Loader::Lists) && loaded;
    loaded = loader.Run(&Loader::RuleDefs) && loaded;
    loaded = loader.Run(&Loader::Triggers) && loaded;
    loaded = loader.Run(&Loader::Combinations) && loaded;
    loaded = loader.Run(&Loader::Codes) && loaded;
    loaded = loader.Run(&Loader::Trimpoints) && loaded;
    return loaded;
  } catch (const ReferenceDataError& error) {
    const std::string before = loader.failure().empty() ? "" : loader.failure() + "; ";
    throw ReferenceDataError(error.what(), prefix + before + error.where());
  }
}

}  // namespace

std::string FolderAsShown(const std::string& folder) {
  constexpr std::size_t kShown = 200;
  if (folder.size() <= kShown + 56) return folder;
  return "..." + folder.substr(folder.size() - kShown);
}

bool ReferenceData::Load(const std::string& folder, std::string_view key, std::string* failure,
                         LoadNotes* notes) {
  // Loaded into fresh tables and taken over only when every file loaded, so that a failed reload
  // leaves the tables (and every reference into them) as they were. Moving the tables keeps the
  // addresses of their entries.
  if (key.empty()) {
    if (failure) *failure = "the reference data key is empty";
    return false;
  }
  ReferenceData fresh;
  ReferenceFilesAhead ahead(folder, key, notes != nullptr && notes->computeDigests);
  Loader loader(fresh, folder, key, notes, nullptr, ahead.files());
  const std::string prefix = "in " + FolderAsShown(folder) + ": ";
  if (!LoadAll(loader, prefix)) {
    if (failure) *failure = prefix + loader.failure();
    return false;
  }
  *this = std::move(fresh);
  if (failure) failure->clear();
  return true;
}

bool ReferenceData::LoadTexts(std::span<const std::string_view, kReferenceFiles.size()> texts,
                              std::string* failure, LoadNotes* notes) {
  ReferenceData fresh;
  const std::string noFolder;
  Loader loader(fresh, noFolder, {}, notes, &texts);
  if (!LoadAll(loader, "")) {
    if (failure) *failure = loader.failure();
    return false;
  }
  *this = std::move(fresh);
  if (failure) failure->clear();
  return true;
}

}  // namespace veltra
