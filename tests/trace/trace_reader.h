// Test support for the trace tests: the demo reference data opened through the handle interface,
// a demo request found by its spell's "Id", and a trace document read back into events that a
// test can search by record, step, values and outcome.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"
#include "veltra/veltra.h"

namespace veltra::testing {

struct TracedRef {
  std::string file;
  int32_t line = 0;
};

struct TracedEvent {
  std::size_t index = 0;
  int32_t depth = 0;
  std::string record;  // the record header above it: "spell", "episode 2", or "" (the request)
  std::string step;
  std::string what;
  std::vector<TracedRef> refs;
  std::map<std::string, std::vector<std::string>> values;
  std::string outcome;

  // The first text of a value, or "<absent>".
  std::string Value(const std::string& name) const {
    auto found = values.find(name);
    return found == values.end() || found->second.empty() ? "<absent>" : found->second.front();
  }
  bool HasRef(std::string_view file, int32_t line) const {
    for (const TracedRef& ref : refs) {
      if (ref.file == file && ref.line == line) return true;
    }
    return false;
  }
};

class Trace {
 public:
  explicit Trace(const std::string& document) {
    rapidjson::Document parsed;
    parsed.Parse(document.c_str());
    EXPECT_FALSE(parsed.HasParseError()) << document.substr(0, 200);
    if (parsed.HasParseError() || !parsed.HasMember("Trace")) return;
    const rapidjson::Value& trace = parsed["Trace"];
    truncated_ = trace["Truncated"].GetBool();
    std::string record;
    for (const rapidjson::Value& event : trace["Events"].GetArray()) {
      TracedEvent read;
      read.index = events_.size();
      read.depth = event["Depth"].GetInt();
      read.step = event["Step"].GetString();
      if (event.HasMember("What")) read.what = event["What"].GetString();
      if (event.HasMember("Outcome")) read.outcome = event["Outcome"].GetString();
      if (event.HasMember("Refs")) {
        for (const rapidjson::Value& ref : event["Refs"].GetArray()) {
          read.refs.push_back({ref["File"].GetString(), ref["Line"].GetInt()});
        }
      }
      if (event.HasMember("Values")) {
        for (const auto& member : event["Values"].GetObject()) {
          // A value name appears once in an event, so that the values read as an object.
          EXPECT_EQ(read.values.count(member.name.GetString()), 0u)
              << read.step << " repeats " << member.name.GetString();
          std::vector<std::string>& texts = read.values[member.name.GetString()];
          if (member.value.IsArray()) {
            for (const rapidjson::Value& text : member.value.GetArray()) {
              texts.emplace_back(text.GetString(), text.GetStringLength());
            }
          } else {
            texts.emplace_back(member.value.GetString(), member.value.GetStringLength());
          }
        }
      }
      if (read.depth == 0) {
        record = read.step == "Spell" ? "spell" : read.step == "Episode" ? read.what : "";
      }
      read.record = record;
      events_.push_back(std::move(read));
    }
  }

  const std::vector<TracedEvent>& events() const { return events_; }
  bool truncated() const { return truncated_; }

  // The events of one step, in order; of one record when `record` is not empty.
  std::vector<TracedEvent> Steps(std::string_view step, std::string_view record = {}) const {
    std::vector<TracedEvent> found;
    for (const TracedEvent& event : events_) {
      if (event.step == step && (record.empty() || event.record == record)) found.push_back(event);
    }
    return found;
  }
  // The first event of a step (of a record), or an empty event with step "<none>".
  TracedEvent First(std::string_view step, std::string_view record = {}) const {
    std::vector<TracedEvent> found = Steps(step, record);
    if (found.empty()) return TracedEvent{0, 0, "", "<none>", "", {}, {}, ""};
    return found.front();
  }
  // The events nested under `parent`.
  std::vector<TracedEvent> Inside(const TracedEvent& parent) const {
    std::vector<TracedEvent> found;
    for (std::size_t index = parent.index + 1; index < events_.size(); ++index) {
      if (events_[index].depth <= parent.depth) break;
      found.push_back(events_[index]);
    }
    return found;
  }

 private:
  std::vector<TracedEvent> events_;
  bool truncated_ = false;
};

// The demo reference data, enciphered once per test program, opened as a grouper.
inline veltra_grouper* DemoGrouper() {
  static veltra_grouper* grouper = [] {
    const std::string folder = EncipherFolder(std::string(SourceDir()) + "/data/demo/reference",
                                              "trace-demo-" + std::to_string(getpid()));
    veltra_error error{};
    veltra_grouper* opened = veltra_open(folder.c_str(), nullptr, 0, &error);
    EXPECT_NE(opened, nullptr) << error.message;
    return opened;
  }();
  return grouper;
}

// The plain demo reference file `name` ("Lists.csv"), line by line from line 1.
inline const std::vector<std::string>& DemoFileLines(const std::string& name) {
  static std::map<std::string, std::vector<std::string>> files;
  std::vector<std::string>& lines = files[name];
  if (lines.empty()) {
    std::ifstream file(std::string(SourceDir()) + "/data/demo/reference/" + name);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
  }
  return lines;
}

// Every request of data/demo/activity/<method>.jsonl.
inline std::vector<std::string> DemoRequests(const std::string& method) {
  std::ifstream file(std::string(SourceDir()) + "/data/demo/activity/" + method + ".jsonl");
  std::vector<std::string> requests;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) requests.push_back(line);
  }
  return requests;
}

// The demo request of the spell with this "Id".
inline std::string DemoRequest(const std::string& method, const std::string& spellId) {
  for (const std::string& request : DemoRequests(method)) {
    if (request.find("\"Spell\":{\"Id\":\"" + spellId + "\"") != std::string::npos) return request;
  }
  ADD_FAILURE() << "no demo request " << spellId;
  return {};
}

struct ExplainedRequest {
  std::string reply;
  std::string trace;
  int64_t result = 0;
};

// veltra_explain with buffers large enough for any demo request.
inline ExplainedRequest Explain(const std::string& request, std::size_t maxEvents = 0) {
  std::vector<char> reply(1 << 20);
  std::vector<char> trace(1 << 24);
  int64_t traceSize = 0;
  const int64_t result =
      veltra_explain(DemoGrouper(), request.data(), request.size(), reply.data(), reply.size(),
                     trace.data(), trace.size(), maxEvents, &traceSize);
  if (result <= 0 || traceSize <= 0) return {{}, {}, result};
  return {std::string(reply.data(), static_cast<std::size_t>(result) - 1),
          std::string(trace.data(), static_cast<std::size_t>(traceSize) - 1), result};
}

inline Trace ExplainDemo(const std::string& method, const std::string& spellId) {
  return Trace(Explain(DemoRequest(method, spellId)).trace);
}

}  // namespace veltra::testing
