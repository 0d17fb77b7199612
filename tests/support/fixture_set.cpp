#include "support/fixture_set.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "refdata/reference_data_key.h"

namespace veltra::testing {
namespace {

std::shared_ptr<const Grouper>& Current() {
  static std::shared_ptr<const Grouper> set = std::make_shared<const Grouper>();
  return set;
}

}  // namespace

void UseFixtureSet(const std::string& folder) {
  OpenReport report;
  std::shared_ptr<const Grouper> set = Grouper::Open(folder, kDefaultReferenceDataKey, report);
  if (set == nullptr) throw std::runtime_error(folder + ": " + report.loadFailureDetail);
  Current() = std::move(set);
}

const Grouper& FixtureSet() { return *Current(); }

std::string ProcessWithFixtureSet(std::string_view request) {
  const std::string text(request);
  std::vector<char> reply(1 << 20);
  for (;;) {
    ReplyBuffer out(reply.data(), reply.size());
    FixtureSet().Process(text.c_str(), out);
    if (out.SizeNeeded() <= reply.size()) return std::string(reply.data(), out.SizeNeeded() - 1);
    reply.resize(out.SizeNeeded());
  }
}

}  // namespace veltra::testing
