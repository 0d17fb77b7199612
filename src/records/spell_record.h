// The record a grouping method works on: the spell's own data followed by its episodes in request
// order. `reportingRecord` designates the record whose items the reply writes as the spell's
// output (the spell itself unless a method points it at an episode); `procedureSources` holds,
// for each value gathered into the spell's "Procedure", the index of the episode it came from.
// The episodes are not resized while a method groups the spell, so indices and the reporting
// pointer stay valid. Not copyable: the reporting pointer may designate the record itself.
#pragma once

#include <cstddef>
#include <vector>

#include "records/data_record.h"

namespace veltra {

struct SpellRecord : DataRecord {
  DataRecord* reportingRecord = this;
  std::vector<DataRecord> episodes;
  std::vector<std::size_t> procedureSources;

  SpellRecord() = default;
  SpellRecord(const SpellRecord&) = delete;
  SpellRecord& operator=(const SpellRecord&) = delete;
};

}  // namespace veltra
