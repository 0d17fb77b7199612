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
  for (const auto& entry : spells) {
    if (packed_.contains(entry.first)) return false;
  }
  for (const auto& [key, place] : spells) Insert(key, place);
  return true;
}

void SpellPlaces::Add(const SeenSpells& spells) {
  for (const auto& [key, place] : spells) {
    if (!packed_.contains(key)) Insert(key, place);
  }
}

void SpellPlaces::Insert(uint64_t key, const SpellPlace& place) {
  if (Packs(place)) {
    packed_.emplace(key, place.firstLine << kSpanBits | (place.lastLine - place.firstLine));
    return;
  }
  packed_.emplace(key, kApart);
  apart_.emplace(key, place);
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
