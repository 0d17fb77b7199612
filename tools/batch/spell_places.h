// The spells of the pieces of one input taken so far, by the 64-bit hash of their "SpellId", with
// where each lay: what the thread that takes the pieces in input order checks each piece's spells
// against, so that a spell whose rows are split between pieces is told. 17 bytes a slot (a hash
// and a packed place, and a byte to find it by) in an open table kept between seven-sixteenths
// and seven-eighths full: 19 to 39 bytes a spell, half of a table of whole places. A place that
// does not pack (a line past 2^40, a spell over 2^24 lines, a file other than the first) is kept
// apart in full, so every place found is the one added. Used from one thread.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <vector>

#include "batch/spells.h"

namespace veltra::tool {

class SpellPlaces {
 public:
  // Adds every spell of `spells` when none of them is here already, and says true; otherwise
  // adds none of them and says false.
  bool AddIfAllNew(const SeenSpells& spells);
  // Adds the spells of `spells` that are not here already.
  void Add(const SeenSpells& spells);
  // Where the spell of hash `key` lay; false when it is not here.
  bool Find(uint64_t key, SpellPlace& place) const;

  std::size_t size() const { return packed_.size(); }
  // The memory held, in bytes.
  std::size_t bytes() const;

 private:
  // Adds the spell unless it is here already; false then.
  bool Insert(uint64_t key, const SpellPlace& place);

  boost::unordered_flat_map<uint64_t, uint64_t> packed_;   // firstLine << 24 | span, or kApart
  boost::unordered_flat_map<uint64_t, SpellPlace> apart_;  // the places that do not pack
  std::vector<uint64_t> added_;                            // by the AddIfAllNew under way
};

}  // namespace veltra::tool
