#include "batch/spell_places.h"

namespace veltra::tool {
namespace {

constexpr int kSpanBits = 24;
constexpr uint64_t kMaxSpan = (uint64_t{1} << kSpanBits) - 2;
constexpr uint64_t kMaxFirstLine = (uint64_t{1} << (64 - kSpanBits)) - 1;
constexpr uint64_t kApart = ~uint64_t{0};  // the place is in apart_

bool Packs(const SpellPlace& place) {
  return place.file == 0 && place.firstLine <= kMaxFirstLine && place.lastLine >= place.firstLine &&
         place.lastLine - place.firstLine <= kMaxSpan;
}

}  // namespace

bool SpellPlaces::AddIfAllNew(const SeenSpells& spells) {
  added_.clear();
  for (const auto& [key, place] : spells) {
    if (!Insert(key, place)) {
      // Rare (a spell split between pieces): what was added is taken out again.
      for (uint64_t addedKey : added_) {
        packed_.erase(addedKey);
        apart_.erase(addedKey);
      }
      return false;
    }
    added_.push_back(key);
  }
  return true;
}

void SpellPlaces::Add(const SeenSpells& spells) {
  for (const auto& [key, place] : spells) Insert(key, place);
}

bool SpellPlaces::Insert(uint64_t key, const SpellPlace& place) {
  const bool packs = Packs(place);
  const uint64_t value =
      packs ? place.firstLine << kSpanBits | (place.lastLine - place.firstLine) : kApart;
  if (!packed_.try_emplace(key, value).second) return false;
  if (!packs) apart_.emplace(key, place);
  return true;
}

bool SpellPlaces::Find(uint64_t key, SpellPlace& place) const {
  const auto at = packed_.find(key);
  if (at == packed_.end()) return false;
  if (at->second == kApart) {
    place = apart_.at(key);
    return true;
  }
  const uint64_t first = at->second >> kSpanBits;
  place = {0, first, first + (at->second & ((uint64_t{1} << kSpanBits) - 1))};
  return true;
}

std::size_t SpellPlaces::bytes() const {
  // A slot of each table holds its key and value; its group keeps one byte of metadata a slot.
  return packed_.bucket_count() * (sizeof(uint64_t) * 2 + 1) +
         apart_.bucket_count() * (sizeof(uint64_t) + sizeof(SpellPlace) + 1);
}

}  // namespace veltra::tool
