// A host that uses two reference sets at once from 8 threads: every thread groups every request
// on both groupers, in turns, and each reply must be the one that grouper gave on one thread,
// while a ninth thread opens and closes groupers of its own.
// Then the default set behind the exports is replaced again and again (CS_Prepare, alternating
// between the two folders) while 7 threads call CS_Process: each reply must be the reply of one
// of the two sets, whole. Built plainly for the tests and with ThreadSanitizer by them.
//
// Usage: handle_threads_host CURRENT/ CURRENT_KEY NEXT/ NEXT_KEY REQUESTS.jsonl ROUNDS
// (the keys of made-up test sets: a real host takes its keys from its own settings)
// Exit 0 when every reply was right, 1 otherwise (the first wrong replies on stderr), 2 on usage.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "veltra/veltra.h"

namespace {

constexpr int kThreads = 8;

std::string Reply(const veltra_grouper* g, const std::string& request, std::vector<char>& buffer) {
  for (;;) {
    const int64_t needed =
        veltra_process(g, request.data(), request.size(), buffer.data(), buffer.size());
    if (needed < 0) return "error " + std::to_string(needed);
    if (static_cast<std::size_t>(needed) <= buffer.size()) return std::string(buffer.data());
    buffer.resize(static_cast<std::size_t>(needed));
  }
}

std::string ExportReply(const std::string& request, std::vector<char>& buffer) {
  const int32_t length = CS_Process(0, request.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return "too long";
  return std::string(buffer.data());
}

struct Failures {
  std::atomic<int> count{0};
  void Add(const std::string& what) {
    if (count.fetch_add(1) < 5) std::fprintf(stderr, "handle_threads_host: %s\n", what.c_str());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: handle_threads_host CURRENT/ KEY NEXT/ KEY REQUESTS ROUNDS\n");
    return 2;
  }
  const std::string folders[2] = {argv[1], argv[3]};
  const std::string keys[2] = {argv[2], argv[4]};
  const int rounds = std::atoi(argv[6]);
  std::vector<std::string> requests;
  std::ifstream in(argv[5]);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) requests.push_back(line);
  }

  veltra_error err;
  veltra_grouper* sets[2] = {};
  for (int set = 0; set < 2 && (set == 0 || sets[0] != nullptr); ++set) {
    sets[set] = veltra_open(folders[set].c_str(), keys[set].data(), keys[set].size(), &err);
  }
  if (sets[0] == nullptr || sets[1] == nullptr || requests.empty()) {
    std::fprintf(stderr, "handle_threads_host: cannot open the sets: %s\n", err.message);
    return 1;
  }
  std::vector<char> buffer(1 << 16);
  std::vector<std::string> expected[2];
  int differ = 0;
  for (const std::string& request : requests) {
    expected[0].push_back(Reply(sets[0], request, buffer));
    expected[1].push_back(Reply(sets[1], request, buffer));
    differ += expected[0].back() != expected[1].back();
  }
  Failures failures;
  if (differ == 0) failures.Add("the two sets give the same replies");

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<char> own(256);  // small, so that replies also take the size-query path
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
          const int set = static_cast<int>((i + round + t) % 2);
          if (Reply(sets[set], requests[i], own) != expected[set][i]) {
            failures.Add("set " + std::to_string(set) + ", request " + std::to_string(i + 1));
          }
        }
      }
    });
  }
  // Meanwhile a ninth thread opens and closes groupers of its own.
  threads.emplace_back([&] {
    std::vector<char> own(1 << 16);
    for (int round = 0; round < rounds; ++round) {
      const int set = round % 2;
      veltra_error openError;
      veltra_grouper* g =
          veltra_open(folders[set].c_str(), keys[set].data(), keys[set].size(), &openError);
      if (g == nullptr) {
        failures.Add(std::string("opening while others group: ") + openError.message);
        continue;
      }
      if (Reply(g, requests[0], own) != expected[set][0]) failures.Add("a grouper opened later");
      veltra_close(g);
    }
  });
  for (std::thread& thread : threads) thread.join();
  threads.clear();

  // The default set, replaced while it groups.
  std::atomic<bool> preparing{true};
  CS_SetReferenceDataKey(keys[0].data(), keys[0].size());
  CS_Prepare(folders[0].c_str());
  threads.emplace_back([&] {
    for (int round = 1; round <= 4 * rounds; ++round) {
      const int set = round % 2;
      CS_SetReferenceDataKey(keys[set].data(), keys[set].size());
      if (!CS_Prepare(folders[set].c_str())) failures.Add("CS_Prepare failed");
    }
    preparing = false;
  });
  for (int t = 1; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<char> own(1 << 16);
      for (std::size_t i = t; preparing || i < requests.size() * 2; ++i) {
        const std::size_t r = i % requests.size();
        const std::string reply = ExportReply(requests[r], own);
        if (reply != expected[0][r] && reply != expected[1][r]) {
          failures.Add("CS_Process during CS_Prepare, request " + std::to_string(r + 1));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  veltra_close(sets[0]);
  veltra_close(sets[1]);
  if (veltra_open_groupers() != 0) failures.Add("groupers left open");
  if (failures.count > 0) return 1;
  std::printf("handle_threads_host: %zu requests, %d differ between the sets, all replies right\n",
              requests.size(), differ);
  return 0;
}
