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

  // As a fresh record, except that the first `keptEpisodes` episode records stay, each cleared
  // (DataRecord::Clear), for a reader to fill again (and drop the ones it does not need); the
  // others are dropped (and the room of more than four times as many). Storage of small values is
  // kept for the next use.
  void Clear(std::size_t keptEpisodes) {
    DataRecord::Clear();
    reportingRecord = this;
    if (procedureSources.capacity() > ItemMap::kKeptCapacity * 16) {
      procedureSources = std::vector<std::size_t>();
    } else {
      procedureSources.clear();
    }
    if (episodes.size() > keptEpisodes) episodes.resize(keptEpisodes);
    if (episodes.capacity() > 4 * keptEpisodes) episodes.shrink_to_fit();
    for (DataRecord& episode : episodes) episode.Clear();
  }
};

}  // namespace veltra
