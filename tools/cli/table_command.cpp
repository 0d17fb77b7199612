// table: prints grouped records as a table a person can read. Takes a file of requests and the
// file of replies that `veltra process` wrote for them (JSON Lines, the n-th reply answering the
// n-th request) and prints one line per record: its Id, method, outcome, the spell HRG and the
// HRG of every episode (runs of consecutive episodes with the same result are written once, as
// a range), followed by one indented line per error.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// "FF10A", "FF10A(P)" with its grouping flag, plus unbundled HRGs in brackets.
std::string EpisodeResult(const rapidjson::Value& episode) {
  std::string result = TextMember(episode, "HRG");
  if (result.empty()) result = "-";
  std::string flag = TextMember(episode, "GroupingMethodFlag");
  if (!flag.empty()) result += "(" + flag + ")";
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
    if (!index.empty()) line += " at " + index;
    std::printf("%s\n", line.c_str());
  }
}

void PrintRecord(const std::string& requestLine, const std::string& replyLine) {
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
  std::printf("%-28s %-6s %-7s %-9s %s\n", id.c_str(), method.c_str(),
              SuccessOf(reply) ? "yes" : "no", spellHrg.c_str(), EpisodeColumn(reply).c_str());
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

}  // namespace

void AddTableCommand(CLI::App& app, CommandContext& context) {
  CLI::App* table = app.add_subcommand(
      "table", "Print requests and their replies (JSON Lines files) as a readable table");
  auto requestsPath = std::make_shared<std::string>();
  auto repliesPath = std::make_shared<std::string>();
  table->add_option("requests", *requestsPath, "File of requests, one per line")->required();
  table->add_option("replies", *repliesPath, "File of the replies to them, one per line")
      ->required();
  table->callback([&context, requestsPath, repliesPath] {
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
    std::printf("%-28s %-6s %-7s %-9s %s\n", "Record", "Method", "Success", "Spell HRG",
                "Episode HRGs (flag) [unbundled]");
    std::size_t count = std::min(requests.size(), replies.size());
    for (std::size_t i = 0; i < count; ++i) PrintRecord(requests[i], replies[i]);
  });
}

}  // namespace veltra::tool
