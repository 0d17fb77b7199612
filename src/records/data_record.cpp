#include "records/data_record.h"

namespace veltra {

void DataRecord::Assign(std::string& item, std::string_view value) {
  item.assign(value.data(), value.size());
}

void DataRecord::Append(std::string_view name, std::string_view value) {
  Array(name).emplace_back(value);
}

bool DataRecord::InsertArray(std::string_view name, const Values& values) {
  if (HasArray(name)) return false;
  Array(name) = values;
  return true;
}

}  // namespace veltra
