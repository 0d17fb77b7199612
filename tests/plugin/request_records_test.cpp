// The pool of request records a grouper keeps: records serve again once given back, cleared; the
// pool keeps at most as many as were out at once and none that served a long request; records
// are held by one request at a time under many threads; and through a grouper, requests on many
// threads at once keep no more records than there were threads.
#include "plugin/request_records.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_set.h"
#include "support/fixtures.h"

namespace veltra {
namespace {

using testing::EncipheredFixture;
using testing::FixtureSet;
using testing::ProcessWithFixtureSet;
using testing::UseFixtureSet;

constexpr std::size_t kShort = 100;
constexpr std::size_t kLong = RequestRecordPool::kKeptRequestBytes + 1;

TEST(RequestRecordPool, RecordsGivenBackServeTheNextRequestCleared) {
  RequestRecordPool pool;
  std::unique_ptr<RequestRecords> records = pool.Take(kShort);
  RequestRecords* first = records.get();
  records->request.group = "APC";
  records->request.extraSpellItems = {"HRG"};
  records->spell.SetItem("Id", "7");
  records->spell.episodes.resize(RequestRecordPool::kKeptEpisodes + 50);
  records->spell.episodes[0].SetItem("Age", "3");
  records->spell.reportingRecord = &records->spell.episodes[0];
  records->text = "a request's text";
  pool.GiveBack(std::move(records), kShort);
  EXPECT_EQ(pool.KeptCount(), 1u);

  records = pool.Take(kShort);
  EXPECT_EQ(records.get(), first);
  EXPECT_EQ(pool.KeptCount(), 0u);
  EXPECT_TRUE(records->request.group.empty());
  EXPECT_TRUE(records->request.extraSpellItems.empty());
  EXPECT_TRUE(records->spell.items.empty());
  EXPECT_EQ(records->spell.reportingRecord, &records->spell);
  EXPECT_EQ(records->spell.episodes.size(), RequestRecordPool::kKeptEpisodes);
  EXPECT_TRUE(records->spell.episodes[0].items.empty());
  EXPECT_TRUE(records->text.empty());
  pool.GiveBack(std::move(records), kShort);
}

TEST(RequestRecordPool, KeepsNoneThatServedALongRequestAndLendsNoneToOne) {
  RequestRecordPool pool;
  pool.GiveBack(pool.Take(kLong), kLong);
  EXPECT_EQ(pool.KeptCount(), 0u);

  pool.GiveBack(pool.Take(kShort), kShort);
  ASSERT_EQ(pool.KeptCount(), 1u);
  std::unique_ptr<RequestRecords> forLong = pool.Take(kLong);
  EXPECT_EQ(pool.KeptCount(), 1u);  // the kept records stay for a short request
  pool.GiveBack(std::move(forLong), kLong);
  EXPECT_EQ(pool.KeptCount(), 1u);
  pool.GiveBack(pool.Take(RequestRecordPool::kKeptRequestBytes), kShort);
  EXPECT_EQ(pool.KeptCount(), 1u);
}

TEST(RequestRecordPool, KeepsAsManyAsWereOutAtOnceUpToItsSlots) {
  for (const std::size_t out : {std::size_t{1}, std::size_t{5}, RequestRecordPool::kSlots,
                                RequestRecordPool::kSlots + 10}) {
    RequestRecordPool pool;
    for (int round = 0; round < 3; ++round) {
      std::vector<std::unique_ptr<RequestRecords>> taken;
      for (std::size_t i = 0; i < out; ++i) taken.push_back(pool.Take(kShort));
      EXPECT_EQ(pool.KeptCount(), 0u);
      for (auto& records : taken) pool.GiveBack(std::move(records), kShort);
      EXPECT_EQ(pool.KeptCount(), std::min(out, RequestRecordPool::kSlots)) << out;
    }
  }
}

// Each thread marks the records it holds and finds its own mark when it gives them back: no two
// requests ever hold the same records.
TEST(RequestRecordPool, RecordsAreHeldByOneRequestAtATime) {
  RequestRecordPool pool;
  constexpr int kThreads = 16;
  constexpr int kRounds = 20000;
  std::atomic<int> clashes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string mark = "thread " + std::to_string(t);
      for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<RequestRecords> records = pool.Take(kShort);
        if (!records->request.group.empty()) clashes.fetch_add(1);
        records->request.group = mark;
        std::this_thread::yield();
        if (records->request.group != mark) clashes.fetch_add(1);
        pool.GiveBack(std::move(records), kShort);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_GE(pool.KeptCount(), 1u);
  EXPECT_LE(pool.KeptCount(), static_cast<std::size_t>(kThreads));
}

// The demo requests on eight threads at once through one grouper: every reply as one thread
// alone gives it, and afterwards the grouper keeps records for at most eight requests.
TEST(RequestRecordPool, AGrouperKeepsRecordsForNoMoreRequestsThanRanAtOnce) {
  UseFixtureSet(EncipheredFixture("group-all"));
  const std::vector<std::string> requests = {
      R"({"Group":"APC","Spell":{"Id":"1","Episodes":[{"Id":"1","Age":"40"}]}})",
      R"({"Group":"EM","Spell":{"Id":"2","Age":"30"}})",
      R"({"Group":"ACC","Spell":{"Id":"3"}})",
      R"({"Group":"NOPE","Spell":{}})",
      R"(not a request)",
  };
  std::vector<std::string> expected;
  for (const std::string& request : requests) expected.push_back(ProcessWithFixtureSet(request));

  constexpr int kThreads = 8;
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
          if (ProcessWithFixtureSet(requests[i]) != expected[i]) differing.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
  EXPECT_GE(FixtureSet().KeptRequestRecords(), 1u);
  EXPECT_LE(FixtureSet().KeptRequestRecords(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace veltra
