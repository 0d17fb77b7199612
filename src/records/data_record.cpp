#include "records/data_record.h"

namespace veltra {

std::string& DataRecord::Item(std::string_view name) { return items[name]; }

const std::string* DataRecord::FindItem(std::string_view name) const { return items.Find(name); }

std::string* DataRecord::FindItem(std::string_view name) { return items.Find(name); }

std::string_view DataRecord::ItemText(std::string_view name) const {
  const std::string* value = FindItem(name);
  return value ? std::string_view(*value) : std::string_view();
}

void DataRecord::SetItem(std::string_view name, std::string_view value) {
  Item(name).assign(value.data(), value.size());
}

bool DataRecord::InsertItem(std::string_view name, std::string_view value) {
  if (HasItem(name)) return false;
  SetItem(name, value);
  return true;
}

Values& DataRecord::Array(std::string_view name) { return arrays[name]; }

const Values* DataRecord::FindArray(std::string_view name) const { return arrays.Find(name); }

Values* DataRecord::FindArray(std::string_view name) { return arrays.Find(name); }

void DataRecord::Append(std::string_view name, std::string_view value) {
  Array(name).emplace_back(value);
}

bool DataRecord::InsertArray(std::string_view name, const Values& values) {
  if (HasArray(name)) return false;
  Array(name) = values;
  return true;
}

}  // namespace veltra
