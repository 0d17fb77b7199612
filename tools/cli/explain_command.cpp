// explain: groups requests through the handle interface with their trace (veltra_explain) and
// prints each trace as an indented tree, or as the trace document itself.
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace veltra::tool {
namespace {

struct ExplainOptions {
  std::string dataFolder;
  std::string input = "-";
  bool json = false;
  std::size_t maxEvents = 0;
};

// One request of the input, with the line it starts on.
struct InputRequest {
  uint64_t line = 0;
  std::string text;
};

struct Colours {
  bool on = false;
  const char* Step() const { return on ? "\033[1m" : ""; }
  const char* Dim() const { return on ? "\033[2m" : ""; }
  const char* Good() const { return on ? "\033[32m" : ""; }
  const char* Bad() const { return on ? "\033[31m" : ""; }
  const char* Plain() const { return on ? "\033[0m" : ""; }
};

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The whole input as one request when it is one JSON document (a request laid out over several
// lines), else one request per line that is not blank (JSON Lines).
std::vector<InputRequest> SplitRequests(const std::string& text) {
  rapidjson::Document whole;
  whole.Parse(text.c_str());
  if (!whole.HasParseError() && !IsBlank(text)) return {{1, text}};
  std::vector<InputRequest> requests;
  std::istringstream lines(text);
  std::string line;
  for (uint64_t number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsBlank(line)) requests.push_back({number, line});
  }
  return requests;
}

bool ReadInput(const std::string& input, std::string& text, std::string& why) {
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream file(input, std::ios::binary);
  if (!file) {
    why = "cannot read " + input + ": no such file, or it is not readable";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

std::string_view TextOf(const rapidjson::Value& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength())
                          : std::string_view();
}

bool IsGoodOutcome(std::string_view outcome) {
  for (std::string_view good : {"held", "valid", "matched", "grouped", "set", "chosen", "kept"}) {
    if (outcome.starts_with(good)) return true;
  }
  return false;
}

bool IsBadOutcome(std::string_view outcome) {
  for (std::string_view bad : {"failed", "invalid", "blank", "no ", "code not", "refused",
                               "unknown", "error", "blanked", "UZ01Z"}) {
    if (outcome.starts_with(bad)) return true;
  }
  return false;
}

void PrintValue(std::string& line, const rapidjson::Value& value) {
  if (!value.IsArray()) {
    line += '"';
    line.append(TextOf(value));
    line += '"';
    return;
  }
  line += '[';
  bool first = true;
  for (const rapidjson::Value& text : value.GetArray()) {
    if (!first) line += ", ";
    first = false;
    line += '"';
    line.append(TextOf(text));
    line += '"';
  }
  line += ']';
}

// One event as one line: its step, what it looked at, its values, its reference entries and its
// outcome, indented by its depth.
std::string EventLine(const rapidjson::Value& event, const Colours& colours) {
  std::string line(2 * static_cast<std::size_t>(event["Depth"].GetInt()), ' ');
  line += colours.Step();
  line.append(TextOf(event["Step"]));
  line += colours.Plain();
  if (event.HasMember("What")) {
    line += "  ";
    line.append(TextOf(event["What"]));
  }
  if (event.HasMember("Values")) {
    for (const auto& member : event["Values"].GetObject()) {
      line += "  ";
      line.append(TextOf(member.name));
      line += '=';
      PrintValue(line, member.value);
    }
  }
  if (event.HasMember("Refs")) {
    line += "  ";
    line += colours.Dim();
    line += '(';
    bool first = true;
    for (const rapidjson::Value& ref : event["Refs"].GetArray()) {
      if (!first) line += ", ";
      first = false;
      line.append(TextOf(ref["File"]));
      line += " line " + std::to_string(ref["Line"].GetInt());
    }
    line += ')';
    line += colours.Plain();
  }
  if (event.HasMember("Outcome")) {
    const std::string_view outcome = TextOf(event["Outcome"]);
    line += "  -> ";
    line += IsGoodOutcome(outcome) ? colours.Good() : IsBadOutcome(outcome) ? colours.Bad() : "";
    line.append(outcome);
    line += colours.Plain();
  }
  return line;
}

// Prints the trace as a tree; false when the document cannot be read.
bool PrintTree(const std::string& reply, const std::string& trace, const Colours& colours) {
  rapidjson::Document document;
  document.Parse(trace.c_str());
  if (document.HasParseError() || !document.IsObject() || !document.HasMember("Trace")) {
    return false;
  }
  std::printf("%sReply%s  %s\n", colours.Step(), colours.Plain(), reply.c_str());
  for (const rapidjson::Value& event : document["Trace"]["Events"].GetArray()) {
    std::printf("%s\n", EventLine(event, colours).c_str());
  }
  return true;
}

// The reason the plug-in gave for refusing a request, from the trace's "Request" event.
std::string RefusalReason(const std::string& trace) {
  rapidjson::Document document;
  document.Parse(trace.c_str());
  if (document.HasParseError() || !document.IsObject() || !document.HasMember("Trace")) return {};
  for (const rapidjson::Value& event : document["Trace"]["Events"].GetArray()) {
    if (TextOf(event["Step"]) == "Request" && event.HasMember("What")) {
      return std::string(TextOf(event["What"]));
    }
  }
  return {};
}

int RunExplain(const CommandContext& context, const Plugin& plugin, const ExplainOptions& options) {
  std::string text;
  std::string why;
  if (!ReadInput(options.input, text, why)) {
    std::cerr << "veltra: " << why << "\n";
    return 1;
  }
  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  const std::vector<InputRequest> requests = SplitRequests(text);
  if (requests.empty()) {
    std::cerr << "veltra: " << inputName << " holds no request: give one JSON request (a file, or"
              << " - for standard input)\n";
    return 1;
  }
  veltra_error error{};
  veltra_grouper* grouper = context.OpenGrouper(plugin, options.dataFolder, error);
  if (grouper == nullptr) {
    std::cerr << "veltra: cannot open the reference data " << options.dataFolder << ": "
              << error.message << "\n";
    const std::string hint = PrepareHint(options.dataFolder);
    if (!hint.empty()) std::cerr << "veltra: " << hint << "\n";
    return 1;
  }
  const Colours colours{!options.json && isatty(STDOUT_FILENO) == 1 &&
                        std::getenv("NO_COLOR") == nullptr};
  int exitCode = 0;
  for (const InputRequest& request : requests) {
    const Explained explained = plugin.Explain(grouper, request.text, options.maxEvents);
    const std::string where = inputName + " line " + std::to_string(request.line);
    if (explained.status != 0) {
      std::cerr << "veltra: " << where
                << ": the plug-in refused the call: " << plugin.api().StatusText(explained.status)
                << "\n";
      exitCode = 1;
      continue;
    }
    if (explained.reply == "{}") {
      std::cerr << "veltra: " << where << ": " << RefusalReason(explained.trace)
                << ", so the reply is {}: give a JSON object with \"Group\" and \"Spell\"\n";
      exitCode = 1;
    }
    if (requests.size() > 1 && !options.json) {
      std::printf("%s== %s ==%s\n", colours.Step(), where.c_str(), colours.Plain());
    }
    if (options.json) {
      std::printf("%s\n", explained.trace.c_str());
    } else if (!PrintTree(explained.reply, explained.trace, colours)) {
      std::cerr << "veltra: " << where << ": the trace is not a trace document\n";
      exitCode = 1;
    }
  }
  plugin.api().Close(grouper);
  return exitCode;
}

}  // namespace

void AddExplainCommand(CLI::App& app, CommandContext& context) {
  CLI::App* explain = app.add_subcommand(
      "explain", "Group requests and show why: the trace of every step that decided the reply");
  explain->footer(
      "The input is one JSON request (it may span lines), or JSON Lines with one request per "
      "line. For each request the reply is printed, then its trace as a tree: one line per step, "
      "indented under the step it belongs to, with the values the step saw, the reference "
      "entries it used (file and line) and its outcome after ->. Colour is used only on a "
      "terminal (and not when NO_COLOR is set). --json prints the trace document instead, one "
      "per line, as docs/protocol.md describes it.\n"
      "Exit codes: 0 every request explained, 1 a request the plug-in refused (its reply is {}) "
      "or a failure (the reference data, the input), 2 usage error.\n");
  auto options = std::make_shared<ExplainOptions>();
  explain->add_option("--data", options->dataFolder, "Reference data folder (end it with /)")
      ->required();
  explain->add_option("request", options->input, "The request file (default or -: standard input)");
  explain->add_flag("--json", options->json, "Print the trace document, one line per request");
  explain
      ->add_option("--max-events", options->maxEvents,
                   "Most events one trace keeps before it says it was truncated (default 200000)")
      ->check(CLI::PositiveNumber);
  explain->callback([&context, options] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    context.exitCode = RunExplain(context, plugin, *options);
  });
}

}  // namespace veltra::tool
