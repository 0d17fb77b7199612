// table: prints grouped records as a table a person can read. Takes a file of requests and the
// file of replies that `veltra process` wrote for them (JSON Lines, the n-th reply answering the
// n-th request) and prints, after a legend of the flags, one line per record: its Id, method,
// outcome, the spell HRG and the HRG of every episode (runs of consecutive episodes with the same
// result are written once, as a range) with its trimpoint, excess bed days and flag where the
// method reports them; then, indented, the record's main input items, the expected result (from
// a CSV file of Record,Expected when given) and one line per error. Episodes and positions are
// counted from 1.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch/csv_reader.h"

#include "cli/commands.h"

namespace veltra::tool {
namespace {

std::string TextMember(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return {};
  return std::string(found->value.GetString(), found->value.GetStringLength());
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return nullptr;
  return &found->value;
}

bool SuccessOf(const rapidjson::Value& object) {
  if (!object.IsObject()) return false;
  auto found = object.FindMember("Success");
  return found != object.MemberEnd() && found->value.IsBool() && found->value.GetBool();
}

constexpr const char* kLegend =
    "Success: yes when the record was grouped without errors. (D), (P), ... after an HRG: its\n"
    "GroupingMethodFlag, how the HRG was found: D diagnosis, P procedure, B burn, M multiple\n"
    "trauma, G global exception or default triggers, O outpatient consultation, U error HRG.\n"
    "Flag F (adult critical care): the day counts do not fit the period. [...]: unbundled HRGs\n"
    "(*N: N days). Episodes and positions are counted from 1.\n";

// The input items shown for each method, in this order.
const std::map<std::string, std::vector<const char*>>& ShownInputs() {
  static const std::map<std::string, std::vector<const char*>> shown = {
      {"APC", {"Diagnosis", "Procedure", "EpiDur", "ADMIMETH"}},
      {"ACC", {"ACC_CCUF", "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date"}},
      {"PCC", {"CCDate", "PCC_CCUF", "CCAC", "Diagnosis", "DISMETH"}},
      {"NCC", {"CCDate", "GestLen", "PerWt", "CCAC", "DISMETH"}},
      {"NAC", {"FIRSTATT", "TRETSPEF", "Procedure"}},
      {"EM", {"AEPatGroup", "Invest", "Treat"}},
      {"NRD", {"RenalMod", "RenalSite", "HIV"}},
  };
  return shown;
}

std::string ItemText(const rapidjson::Value& episode, const char* name) {
  if (const rapidjson::Value* values = ArrayMember(episode, name)) {
    std::string joined;
    for (const auto& value : values->GetArray()) {
      if (!joined.empty()) joined += " ";
      joined += value.IsString() ? value.GetString() : "?";
    }
    return joined;
  }
  return TextMember(episode, name);
}

// "1: Diagnosis M301 C201; EpiDur 14" for each of the first episodes of the request.
std::vector<std::string> InputLines(const rapidjson::Value& request, const std::string& method) {
  std::vector<std::string> lines;
  auto shown = ShownInputs().find(method);
  if (shown == ShownInputs().end() || !request.IsObject() || !request.HasMember("Spell")) {
    return lines;
  }
  const rapidjson::Value* episodes = ArrayMember(request["Spell"], "Episodes");
  if (episodes == nullptr) return lines;
  constexpr std::size_t kShown = 3;
  for (std::size_t i = 0; i < episodes->Size() && i < kShown; ++i) {
    const rapidjson::Value& episode = (*episodes)[static_cast<rapidjson::SizeType>(i)];
    std::string line = std::to_string(i + 1) + ":";
    for (const char* name : shown->second) {
      if (!episode.IsObject() || !episode.HasMember(name)) continue;
      const std::string text = ItemText(episode, name);
      line += " " + std::string(name) + " " + (text.empty() ? "(empty)" : text) + ";";
    }
    if (line.back() == ';') line.pop_back();
    lines.push_back(line);
  }
  if (episodes->Size() > kShown) {
    lines.push_back("... " + std::to_string(episodes->Size()) + " episodes in all");
  }
  return lines;
}

// The trimpoint and excess bed days of an admitted care record whose stay passed its trimpoint.
std::string Trimpoint(const rapidjson::Value& record, const char* trimpoint, const char* excess) {
  const std::string over = TextMember(record, excess);
  if (over.empty() || over == "0") return {};
  return " trimpoint " + TextMember(record, trimpoint) + ", " + over + " excess bed days";
}

// "FF10A", "FF10A(P)" with its grouping flag, plus unbundled HRGs in brackets, the trimpoint
// when excess bed days follow it, and the flag.
std::string EpisodeResult(const rapidjson::Value& episode) {
  std::string result = TextMember(episode, "HRG");
  if (result.empty()) result = "-";
  std::string flag = TextMember(episode, "GroupingMethodFlag");
  if (!flag.empty()) result += "(" + flag + ")";
  result += Trimpoint(episode, "Trimpoint", "ExcessBeddays");
  if (const std::string days = TextMember(episode, "Calc_CC_Days"); !days.empty()) {
    result += " " + days + " days";
  }
  if (const std::string consistency = TextMember(episode, "Flag"); !consistency.empty()) {
    result += " flag " + consistency;
  }
  if (const rapidjson::Value* unbundled = ArrayMember(episode, "UnbundledHRG")) {
    std::string list;
    for (const auto& value : unbundled->GetArray()) {
      if (!value.IsString()) continue;
      if (!list.empty()) list += " ";
      list += value.GetString();
    }
    if (!list.empty()) result += " [" + list + "]";
  }
  return result;
}

// Episode results, with consecutive episodes of the same result joined into "first-last".
std::string EpisodeColumn(const rapidjson::Value& reply) {
  const rapidjson::Value* episodes = ArrayMember(reply, "Episodes");
  if (episodes == nullptr || episodes->Empty()) return "(no episodes)";
  std::string column;
  std::size_t count = episodes->Size();
  for (std::size_t start = 0; start < count;) {
    const rapidjson::Value& first = (*episodes)[static_cast<rapidjson::SizeType>(start)];
    std::string result = EpisodeResult(first);
    std::size_t end = start + 1;
    while (end < count &&
           EpisodeResult((*episodes)[static_cast<rapidjson::SizeType>(end)]) == result) {
      ++end;
    }
    std::string ids = TextMember(first, "Id");
    if (end - start > 1) {
      ids += "-" + TextMember((*episodes)[static_cast<rapidjson::SizeType>(end - 1)], "Id");
    }
    if (!column.empty()) column += "  ";
    column += ids + ":" + result;
    start = end;
  }
  return column;
}

void PrintErrors(const rapidjson::Value& holder, const std::string& where) {
  const rapidjson::Value* errors = ArrayMember(holder, "Errors");
  if (errors == nullptr) return;
  for (const auto& error : errors->GetArray()) {
    std::string line = "    error (" + where + "): " + TextMember(error, "Field") + " " +
                       TextMember(error, "Message");
    std::string value = TextMember(error, "Value");
    if (!value.empty()) line += " \"" + value + "\"";
    std::string index = TextMember(error, "Index");
    if (!index.empty() && index.find_first_not_of("0123456789") == std::string::npos) {
      line += " at position " + std::to_string(std::stoul(index) + 1);
    }
    std::printf("%s\n", line.c_str());
  }
}

void PrintRecord(const std::string& requestLine, const std::string& replyLine,
                 const std::map<std::string, std::string>& expected) {
  rapidjson::Document request;
  request.Parse(requestLine.c_str());
  rapidjson::Document reply;
  reply.Parse(replyLine.c_str());
  std::string id = "?";
  std::string method = "?";
  if (!request.HasParseError() && request.IsObject()) {
    method = TextMember(request, "Group");
    auto spell = request.FindMember("Spell");
    if (spell != request.MemberEnd()) id = TextMember(spell->value, "Id");
  }
  if (reply.HasParseError() || !reply.IsObject() || !reply.HasMember("Success")) {
    std::printf("%-28s %-6s %-7s %s\n", id.c_str(), method.c_str(), "-", "(request not read)");
    return;
  }
  std::string spellHrg = TextMember(reply, "HRG");
  if (spellHrg.empty()) spellHrg = "-";
  std::printf("%-28s %-6s %-7s %-9s %s%s\n", id.c_str(), method.c_str(),
              SuccessOf(reply) ? "yes" : "no", spellHrg.c_str(), EpisodeColumn(reply).c_str(),
              Trimpoint(reply, "SpellTrimpoint", "SpellExcessBeddays").empty()
                  ? ""
                  : ("; spell" + Trimpoint(reply, "SpellTrimpoint", "SpellExcessBeddays")).c_str());
  for (const std::string& line : InputLines(request, method)) {
    std::printf("    input %s\n", line.c_str());
  }
  if (auto found = expected.find(id); found != expected.end()) {
    std::printf("    expected: %s\n", found->second.c_str());
  }
  PrintErrors(reply, "spell");
  if (const rapidjson::Value* episodes = ArrayMember(reply, "Episodes")) {
    for (const auto& episode : episodes->GetArray()) {
      PrintErrors(episode, "episode " + TextMember(episode, "Id"));
    }
  }
}

std::vector<std::string> ReadLines(const std::string& path, bool& opened) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  opened = file.is_open();
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Record -> expected result, from a CSV file with a header row.
bool ReadExpected(const std::string& path, std::map<std::string, std::string>& expected) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  CsvReader reader(file);
  CsvRow row;
  for (bool header = true; reader.Next(row) != CsvReader::Status::kEnd; header = false) {
    if (!header && row.size() >= 2) expected[row[0]] = row[1];
  }
  std::fclose(file);
  return true;
}

}  // namespace

void AddTableCommand(CLI::App& app, CommandContext& context) {
  CLI::App* table = app.add_subcommand(
      "table", "Print requests and their replies (JSON Lines files) as a readable table");
  auto requestsPath = std::make_shared<std::string>();
  auto repliesPath = std::make_shared<std::string>();
  table->add_option("requests", *requestsPath, "File of requests, one per line")->required();
  table->add_option("replies", *repliesPath, "File of the replies to them, one per line")
      ->required();
  auto expectedPath = std::make_shared<std::string>();
  table->add_option("--expected", *expectedPath,
                    "CSV file of Record,Expected: the expected result shown under each record");
  table->callback([&context, requestsPath, repliesPath, expectedPath] {
    std::map<std::string, std::string> expected;
    if (!expectedPath->empty() && !ReadExpected(*expectedPath, expected)) {
      std::fprintf(stderr, "veltra: cannot read %s\n", expectedPath->c_str());
      context.exitCode = 1;
      return;
    }
    bool requestsOpened = false;
    bool repliesOpened = false;
    std::vector<std::string> requests = ReadLines(*requestsPath, requestsOpened);
    std::vector<std::string> replies = ReadLines(*repliesPath, repliesOpened);
    if (!requestsOpened || !repliesOpened) {
      std::fprintf(stderr, "veltra: cannot read %s\n",
                   (requestsOpened ? *repliesPath : *requestsPath).c_str());
      context.exitCode = 1;
      return;
    }
    if (requests.size() != replies.size()) {
      std::fprintf(stderr, "veltra: %zu requests but %zu replies\n", requests.size(),
                   replies.size());
      context.exitCode = 1;
    }
    std::printf("%s\n", kLegend);
    std::printf("%-28s %-6s %-7s %-9s %s\n", "Record", "Method", "Success", "Spell HRG",
                "Episode: HRG (flag) [unbundled] trimpoint");
    std::size_t count = std::min(requests.size(), replies.size());
    for (std::size_t i = 0; i < count; ++i) PrintRecord(requests[i], replies[i], expected);
  });
}

}  // namespace veltra::tool
