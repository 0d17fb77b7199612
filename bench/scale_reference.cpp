#include "scale_reference.h"

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace veltra::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kDiagnosisCodes = 12000;
constexpr int kProcedureCodes = 10000;
constexpr int kHrgCodes = 2500;
constexpr int kRuleSets = 3000;
constexpr int kListRows = 150000;
constexpr int kCombinations = 150;

// The unbundled stages of admitted and non-admitted care that take procedure codes.
constexpr std::string_view kUnbundledStages[] = {"Uassess",  "UChem1",   "UChem2", "UDrugs", "URad",
                                                 "URadiot1", "URadiot2", "Urehab", "URenal"};

std::vector<std::string> SplitLine(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// One table under construction: the base rows first, then ours.
struct Table {
  std::string text;
  int rows = 0;

  void Add(std::string_view row) {
    text.append(row);
    text += '\n';
    ++rows;
  }
  template <typename... Fields>
  void Row(const Fields&... fields) {
    bool first = true;
    ((text += (first ? "" : ","), text += fields, first = false), ...);
    text += '\n';
    ++rows;
  }
};

struct BaseTable {
  std::vector<std::string> lines;
  bool read = false;
};

// Two letters, two digits and a letter.
bool LooksLikeHrg(std::string_view text) {
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return text.size() == 5 && letter(text[0]) && letter(text[1]) && digit(text[2]) &&
         digit(text[3]) && letter(text[4]);
}

BaseTable ReadBase(const fs::path& file) {
  BaseTable table;
  std::ifstream in(file, std::ios::binary);
  if (!in) return table;
  table.read = true;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) table.lines.push_back(line);
  }
  return table;
}

class ReferenceWriter {
 public:
  ReferenceWriter(uint64_t seed) : random_(seed) {}

  bool ReadBaseTables(const fs::path& base);
  void Generate();
  bool Write(const fs::path& out, std::ostream& summary) const;
  const ScaleCodes& codes() const { return codes_; }

 private:
  struct HrgRoot {
    std::string root;                 // two letters and two digits
    std::vector<std::string> splits;  // the HRGs of the root, most complex first
  };
  struct RuleList {
    std::string name;
    char kind;  // 'D' diagnoses, 'P' procedures, 'A' ages
  };

  std::string NewCode(std::string_view letters, std::unordered_set<std::string>& taken);
  void MakeCodes();
  void MakeHrgs();
  void MakeLists();
  void MakeRuleSets();
  void MakeTriggers();
  void MakeCombinations();
  void MakeTrimpointsAndDescriptions();
  void CopyBase(Table& table, const BaseTable& base) const;
  void AddCodeTriggers(std::string_view codeType, const std::string& code,
                       const std::vector<HrgRoot>& roots);
  const std::string& RuleSetFor(char kind);

  ScaleRandom random_;
  BaseTable baseValidation_, baseLists_, baseRules_, baseTriggers_, baseCombinations_, baseCodes_,
      baseTrimpoints_;
  std::unordered_set<std::string> takenCodes_, takenHrgs_, baseTrimpointHrgs_;
  std::vector<std::string> baseHrgs_;  // HRGs the base triggers give, in file order
  int baseDiagnoses_ = 0, baseProcedures_ = 0;
  ScaleCodes codes_;
  std::vector<HrgRoot> diagnosisRoots_, procedureRoots_;
  std::vector<std::string> unbundledHrgs_, allHrgs_;
  std::vector<RuleList> ruleLists_;
  std::vector<std::string> diagnosisRuleSets_, procedureRuleSets_;
  Table validation_, lists_, rules_, triggers_, combinations_, descriptions_, trimpoints_;
};

bool ReferenceWriter::ReadBaseTables(const fs::path& base) {
  const std::pair<BaseTable*, const char*> files[] = {{&baseValidation_, "ValidationLists.csv"},
                                                      {&baseLists_, "Lists.csv"},
                                                      {&baseRules_, "RuleDefs.csv"},
                                                      {&baseTriggers_, "TriggerAndRulesToHrg.csv"},
                                                      {&baseCombinations_, "Combination.csv"},
                                                      {&baseCodes_, "Code.csv"},
                                                      {&baseTrimpoints_, "Trimpoint.csv"}};
  for (const auto& [table, name] : files) {
    *table = ReadBase(base / name);
    if (!table->read) return false;
  }
  // Keep clear of every code and HRG the base already uses.
  for (const BaseTable* table : {&baseValidation_, &baseLists_}) {
    for (const std::string& line : table->lines) {
      const std::vector<std::string> fields = SplitLine(line);
      if (fields.size() >= 2) takenCodes_.insert(fields[1]);
      if (table == &baseLists_ && fields[0] == "Approach") codes_.approaches.push_back(fields[1]);
      if (table == &baseLists_ && fields[0] == "Site") codes_.sites.push_back(fields[1]);
      if (fields[0] == "ICD") ++baseDiagnoses_;
      if (fields[0] == "OPCS") ++baseProcedures_;
    }
  }
  for (const std::string& line : baseTriggers_.lines) {
    const std::vector<std::string> fields = SplitLine(line);
    if (fields.size() >= 5) {
      takenCodes_.insert(fields[2]);
      takenHrgs_.insert(fields[4]);
      takenHrgs_.insert(fields[4].substr(0, 4));
      if (LooksLikeHrg(fields[4]) && fields[0] != "PBC1") baseHrgs_.push_back(fields[4]);
    }
  }
  for (const std::string& line : baseTrimpoints_.lines) {
    const std::string hrg = SplitLine(line)[0];
    baseTrimpointHrgs_.insert(hrg);
    takenHrgs_.insert(hrg);
    takenHrgs_.insert(hrg.substr(0, 4));
  }
  return true;
}

std::string ReferenceWriter::NewCode(std::string_view letters,
                                     std::unordered_set<std::string>& taken) {
  for (;;) {
    std::string code(1, letters[random_.Below(static_cast<uint32_t>(letters.size()))]);
    code += std::to_string(1000 + random_.Below(1000)).substr(1);
    if (taken.insert(code).second) return code;
  }
}

void ReferenceWriter::MakeCodes() {
  // A code may be a diagnosis and a procedure at once (they live in different lists).
  std::unordered_set<std::string> takenDiagnoses = takenCodes_;
  for (int i = baseDiagnoses_; i < kDiagnosisCodes; ++i) {
    codes_.diagnoses.push_back(NewCode("ABCDEFGHIJKLMNOPQRST", takenDiagnoses));
  }
  // Procedures leave out I, U, X, Y and Z; either way no code of the base tables is reused.
  std::unordered_set<std::string> takenProcedures = takenCodes_;
  for (int i = baseProcedures_; i < kProcedureCodes; ++i) {
    codes_.procedures.push_back(NewCode("ABCDEFGHJKLMNOPQRSTVW", takenProcedures));
  }
}

void ReferenceWriter::MakeHrgs() {
  auto newRoot = [this](std::string_view firstLetters) {
    for (;;) {
      std::string root(1, firstLetters[random_.Below(static_cast<uint32_t>(firstLetters.size()))]);
      root += static_cast<char>('A' + random_.Below(26));
      root += std::to_string(100 + random_.Below(100)).substr(1);
      if (root.rfind("UZ", 0) != 0 && takenHrgs_.insert(root).second) return root;
    }
  };
  // A tenth of the HRGs are unbundled ones (one "Z" split each), the rest are roots with one to
  // three splits: 30% "Z", 22% "A"/"B", 48% "A"/"B"/"C".
  const int unbundledCount = kHrgCodes / 10;
  for (int i = 0; i < unbundledCount; ++i) unbundledHrgs_.push_back(newRoot("RS") + "Z");
  int made = unbundledCount;
  while (made < kHrgCodes) {
    const bool diagnosisRoot = random_.Chance(55);
    HrgRoot root{newRoot(diagnosisRoot ? "ABCDEFGHJKLMNP" : "EFGHJKLMNQ"), {}};
    const uint32_t shape = random_.Below(100);
    const std::string_view splits = shape < 30 ? "Z" : shape < 52 ? "AB" : "ABC";
    for (char split : splits) {
      if (made == kHrgCodes) break;
      root.splits.push_back(root.root + split);
      ++made;
    }
    (diagnosisRoot ? diagnosisRoots_ : procedureRoots_).push_back(std::move(root));
  }
  allHrgs_ = unbundledHrgs_;
  for (const auto* roots : {&diagnosisRoots_, &procedureRoots_}) {
    for (const HrgRoot& root : *roots)
      allHrgs_.insert(allHrgs_.end(), root.splits.begin(), root.splits.end());
  }
}

void ReferenceWriter::MakeLists() {
  CopyBase(validation_, baseValidation_);
  for (const std::string& code : codes_.diagnoses) validation_.Row("ICD", code);
  for (const std::string& code : codes_.procedures) validation_.Row("OPCS", code);

  CopyBase(lists_, baseLists_);
  for (const std::string& code : codes_.diagnoses) {
    lists_.Row("DiagHier", code, std::to_string(random_.Between(1, 9)));
    if (random_.Chance(35)) {
      codes_.comorbidities.push_back(code);
      lists_.Row("Diag_CC", code, std::to_string(random_.Between(1, 3)));
    }
  }
  for (const std::string& code : codes_.procedures) {
    lists_.Row("ProcHier", code, std::to_string(random_.Between(1, 9)));
  }
  // The lists that our rule sets test, until the list table has its size: secondary diagnoses,
  // procedures and age bands.
  const int combinationRows = 3 * kCombinations;
  for (int number = 1; lists_.rows + combinationRows < kListRows; ++number) {
    const uint32_t shape = random_.Below(10);
    const char kind = shape < 5 ? 'D' : shape < 9 ? 'P' : 'A';
    RuleList list{std::string("GL") + kind + std::to_string(10000 + number).substr(1), kind};
    std::unordered_set<std::string> members;
    const int size = list.kind == 'A' ? random_.Between(10, 60) : random_.Between(40, 124);
    while (static_cast<int>(members.size()) < size && lists_.rows + combinationRows < kListRows) {
      const std::string code = list.kind == 'A'   ? std::to_string(random_.Below(100))
                               : list.kind == 'D' ? random_.Pick(codes_.diagnoses)
                                                  : random_.Pick(codes_.procedures);
      if (members.insert(code).second) lists_.Row(list.name, code, "");
    }
    ruleLists_.push_back(std::move(list));
  }
}

void ReferenceWriter::MakeRuleSets() {
  CopyBase(rules_, baseRules_);
  std::vector<const RuleList*> byKind[3];
  for (const RuleList& list : ruleLists_) {
    byKind[list.kind == 'D' ? 0 : list.kind == 'P' ? 1 : 2].push_back(&list);
  }
  auto pickList = [&](int kind) { return random_.Pick(byKind[kind])->name; };
  int baseSets = 0;
  {
    std::unordered_set<std::string> names;
    for (const std::string& line : baseRules_.lines) names.insert(SplitLine(line)[0]);
    baseSets = static_cast<int>(names.size());
  }
  for (int number = 1; baseSets + number <= kRuleSets - kCombinations; ++number) {
    const std::string name = "GR" + std::to_string(10000 + number).substr(1);
    const uint32_t shape = random_.Below(10);
    if (shape < 4) {  // a secondary diagnosis in a list, sometimes for an age band only
      rules_.Row(name, "DataItemInList", "Diagnosis", "2", "24", "0", pickList(0));
      if (random_.Chance(30)) rules_.Row(name, "DataItemInList", "Age", "1", "1", "0", pickList(2));
      diagnosisRuleSets_.push_back(name);
    } else if (shape < 7) {  // another procedure in a list
      rules_.Row(name, "DataItemInList", "Procedure", "1", "24", "0", pickList(1));
      procedureRuleSets_.push_back(name);
    } else if (shape < 9) {  // enough comorbidity weight, sometimes with a procedure
      rules_.Row(name, "SumListValues", "Diagnosis", "2", "24",
                 std::to_string(random_.Between(2, 5)), "Diag_CC");
      if (random_.Chance(40))
        rules_.Row(name, "DataItemInList", "Procedure", "1", "24", "0", pickList(1));
      diagnosisRuleSets_.push_back(name);
      procedureRuleSets_.push_back(name);
    } else {  // an age band
      rules_.Row(name, "DataItemInList", "Age", "1", "1", "0", pickList(2));
      diagnosisRuleSets_.push_back(name);
      procedureRuleSets_.push_back(name);
    }
  }
}

const std::string& ReferenceWriter::RuleSetFor(char kind) {
  return random_.Pick(kind == 'D' ? diagnosisRuleSets_ : procedureRuleSets_);
}

// One code's rows in "Core1": each split of its root but the last under a rule set of ours (now
// and then behind an age gate), the last under "ALWAYS".
void ReferenceWriter::AddCodeTriggers(std::string_view codeType, const std::string& code,
                                      const std::vector<HrgRoot>& roots) {
  const HrgRoot& root = random_.Pick(roots);
  const std::string type(codeType);
  const char kind = codeType == "ICD" ? 'D' : 'P';
  const std::string gate = random_.Chance(10) ? (random_.Chance(50) ? "ADULT" : "CHILD") : "ALWAYS";
  for (std::size_t i = 0; i + 1 < root.splits.size(); ++i) {
    triggers_.Row("Core1", type, code, RuleSetFor(kind), root.splits[i], "", gate, "", "");
  }
  triggers_.Row("Core1", type, code, "ALWAYS", root.splits.back(), "", "ALWAYS", "", "");
}

void ReferenceWriter::MakeTriggers() {
  CopyBase(triggers_, baseTriggers_);
  for (const std::string& code : codes_.diagnoses) AddCodeTriggers("ICD", code, diagnosisRoots_);
  for (const std::string& code : codes_.procedures) AddCodeTriggers("OPCS", code, procedureRoots_);
  for (const std::string& code : codes_.diagnoses) {
    std::string pbc = std::to_string(100 + random_.Between(1, 24)).substr(1);
    pbc += static_cast<char>('A' + random_.Below(6));
    triggers_.Row("PBC1", "ICD", code, "ALWAYS", pbc, "", "ALWAYS", "", "");
  }
  // One procedure in fifty is unbundled, in one stage.
  for (const std::string& code : codes_.procedures) {
    if (!random_.Chance(2)) continue;
    codes_.unbundled.push_back(code);
    const std::string stage(kUnbundledStages[random_.Below(std::size(kUnbundledStages))]);
    triggers_.Row(stage, "OPCS", code, "ALWAYS", random_.Pick(unbundledHrgs_), "", "ALWAYS", "",
                  "");
  }
}

// A procedure followed anywhere by its partner combines into "first+second", ranked above both.
void ReferenceWriter::MakeCombinations() {
  CopyBase(combinations_, baseCombinations_);
  for (int number = 1; number <= kCombinations; ++number) {
    const std::string& first = codes_.procedures[random_.Below(2000)];
    const std::string& second = codes_.procedures[random_.Below(2000)];
    if (first == second) continue;
    const std::string suffix = std::to_string(1000 + number).substr(1);
    const std::string combined = first + "+" + second;
    lists_.Row("GLC" + suffix, second, "");
    rules_.Row("GC" + suffix, "DataItemInList", "Procedure", "1", "24", "0", "GLC" + suffix);
    combinations_.Row(first, "GC" + suffix, combined);
    lists_.Row("ProcHier", combined, "9");
    validation_.Row("OPCS", combined);
    triggers_.Row("Core1", "OPCS", combined, "ALWAYS", random_.Pick(procedureRoots_).splits[0], "",
                  "ALWAYS", "", "");
    codes_.combinable.emplace_back(first, second);
  }
}

void ReferenceWriter::MakeTrimpointsAndDescriptions() {
  CopyBase(trimpoints_, baseTrimpoints_);
  CopyBase(descriptions_, baseCodes_);
  // Every HRG gets a trimpoint: the base HRGs that have none, then ours.
  for (const std::string& hrg : baseHrgs_) {
    if (hrg.rfind("UZ", 0) == 0 || !baseTrimpointHrgs_.insert(hrg).second) continue;
    trimpoints_.Row(hrg, "Made-up trimpoint", "", std::to_string(random_.Between(2, 60)),
                    std::to_string(random_.Between(2, 40)), std::to_string(random_.Between(5, 80)));
  }
  for (const std::string& hrg : allHrgs_) {
    const std::string label = "Made-up group " + hrg;
    descriptions_.Row("HRG6", "40", hrg, label);
    trimpoints_.Row(hrg, label, "", std::to_string(random_.Between(2, 60)),
                    std::to_string(random_.Between(2, 40)), std::to_string(random_.Between(5, 80)));
  }
}

void ReferenceWriter::CopyBase(Table& table, const BaseTable& base) const {
  for (const std::string& line : base.lines) table.Add(line);
}

void ReferenceWriter::Generate() {
  MakeCodes();
  MakeHrgs();
  MakeLists();
  MakeRuleSets();
  MakeTriggers();
  MakeCombinations();
  MakeTrimpointsAndDescriptions();
}

bool ReferenceWriter::Write(const fs::path& out, std::ostream& summary) const {
  fs::create_directories(out);
  const std::pair<const Table*, const char*> files[] = {{&validation_, "ValidationLists.csv"},
                                                        {&lists_, "Lists.csv"},
                                                        {&rules_, "RuleDefs.csv"},
                                                        {&triggers_, "TriggerAndRulesToHrg.csv"},
                                                        {&combinations_, "Combination.csv"},
                                                        {&descriptions_, "Code.csv"},
                                                        {&trimpoints_, "Trimpoint.csv"}};
  for (const auto& [table, name] : files) {
    std::ofstream file(out / name, std::ios::binary);
    file << table->text;
    if (!file) return false;
    summary << name << ": " << table->rows << " rows, " << table->text.size() << " bytes\n";
  }
  return true;
}

}  // namespace

ScaleCodes WriteScaleReference(const fs::path& base, const fs::path& out, uint64_t seed,
                               std::ostream& summary) {
  ReferenceWriter writer(seed);
  if (!writer.ReadBaseTables(base)) return {};
  writer.Generate();
  if (!writer.Write(out, summary)) return {};
  return writer.codes();
}

}  // namespace veltra::bench
