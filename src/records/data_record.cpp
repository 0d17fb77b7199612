#include "records/data_record.h"

namespace veltra {
namespace {

template <typename Map>
typename Map::mapped_type& Subscript(Map& map, std::string_view name) {
  auto position = map.lower_bound(name);
  if (position == map.end() || position->first != name) {
    position = map.emplace_hint(position, std::string(name), typename Map::mapped_type{});
  }
  return position->second;
}

}  // namespace

std::string& DataRecord::Item(std::string_view name) { return Subscript(items, name); }

const std::string* DataRecord::FindItem(std::string_view name) const {
  auto found = items.find(name);
  return found == items.end() ? nullptr : &found->second;
}

std::string* DataRecord::FindItem(std::string_view name) {
  auto found = items.find(name);
  return found == items.end() ? nullptr : &found->second;
}

std::string_view DataRecord::ItemText(std::string_view name) const {
  const std::string* value = FindItem(name);
  return value ? std::string_view(*value) : std::string_view();
}

void DataRecord::SetItem(std::string_view name, std::string_view value) {
  Item(name).assign(value.data(), value.size());
}

bool DataRecord::InsertItem(std::string_view name, std::string_view value) {
  auto position = items.lower_bound(name);
  if (position != items.end() && position->first == name) return false;
  items.emplace_hint(position, std::string(name), std::string(value));
  return true;
}

Values& DataRecord::Array(std::string_view name) { return Subscript(arrays, name); }

const Values* DataRecord::FindArray(std::string_view name) const {
  auto found = arrays.find(name);
  return found == arrays.end() ? nullptr : &found->second;
}

Values* DataRecord::FindArray(std::string_view name) {
  auto found = arrays.find(name);
  return found == arrays.end() ? nullptr : &found->second;
}

void DataRecord::Append(std::string_view name, std::string_view value) {
  Array(name).emplace_back(value);
}

}  // namespace veltra
