// One spell's or one episode's data: its outcome, its errors and its data items. Single-valued
// items live in `items`, multi-valued ones in `arrays`; which map a name belongs to is fixed by the
// field type table. Names and values are byte strings compared exactly.
//
// Reading through Item()/Array() creates the item empty when it is absent (a subscript read);
// Find*() only looks and never creates. InsertItem() sets a value only when the item is absent;
// SetItem() always overwrites. A reference to an item's value stays valid while other items are
// added or changed (grouping code keeps such references across rule evaluation).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/error_entry.h"
#include "records/item_store.h"
#include "util/item_names.h"

namespace veltra {

class TraceRecorder;

using Values = std::vector<std::string>;
using ItemMap = ItemStore<std::string, kSingleItemSlots, kSingleItemNames>;
using ArrayMap = ItemStore<Values, kMultiItemSlots, kMultiItemNames>;

struct DataRecord {
  static constexpr std::size_t kKeptErrors = 256;

  bool success = false;
  std::vector<ErrorEntry> errors;
  ItemMap items;
  ArrayMap arrays;
  // Set only while a grouping is traced (trace/trace_recorder.h): grouping code writes what it
  // does there when this is not null, and never reads it otherwise.
  TraceRecorder* trace = nullptr;

  // Single-valued items.
  // The accessors by name are inline: a name written in the code resolves to its slot while
  // compiling, so that grouping code searches no names of its own.
  [[gnu::always_inline]] std::string& Item(std::string_view name) { return items[name]; }
  [[gnu::always_inline]] const std::string* FindItem(std::string_view name) const {
    return items.Find(name);
  }
  [[gnu::always_inline]] std::string* FindItem(std::string_view name) { return items.Find(name); }
  [[gnu::always_inline]] bool HasItem(std::string_view name) const {
    return FindItem(name) != nullptr;
  }
  // By the slot of a single-valued name the grouper knows (see util/item_names.h), resolved
  // beforehand: no search of the names.
  const std::string* FindItemAt(int slot) const {
    return items.FindAt(static_cast<std::size_t>(slot));
  }
  std::string* FindItemAt(int slot) { return items.FindAt(static_cast<std::size_t>(slot)); }
  // The item's text, or empty when absent; creates nothing.
  [[gnu::always_inline]] std::string_view ItemText(std::string_view name) const {
    const std::string* value = FindItem(name);
    return value ? std::string_view(*value) : std::string_view();
  }
  [[gnu::always_inline]] void SetItem(std::string_view name, std::string_view value) {
    Assign(Item(name), value);
  }
  // Sets the item only when it is absent; returns whether it did.
  [[gnu::always_inline]] bool InsertItem(std::string_view name, std::string_view value) {
    if (HasItem(name)) return false;
    SetItem(name, value);
    return true;
  }

  // Multi-valued items.
  [[gnu::always_inline]] Values& Array(std::string_view name) { return arrays[name]; }
  [[gnu::always_inline]] const Values* FindArray(std::string_view name) const {
    return arrays.Find(name);
  }
  // By the slot of a multi-valued name the grouper knows, resolved beforehand.
  const Values* FindArrayAt(int slot) const {
    return arrays.FindAt(static_cast<std::size_t>(slot));
  }
  Values* FindArrayAt(int slot) { return arrays.FindAt(static_cast<std::size_t>(slot)); }
  [[gnu::always_inline]] Values* FindArray(std::string_view name) { return arrays.Find(name); }
  [[gnu::always_inline]] bool HasArray(std::string_view name) const {
    return FindArray(name) != nullptr;
  }
  void Append(std::string_view name, std::string_view value);
  // Sets the multi-valued item only when it is absent; returns whether it did.
  bool InsertArray(std::string_view name, const Values& values);

  void AddError(ErrorEntry entry) { errors.push_back(std::move(entry)); }

  // As a fresh record, keeping the storage of small values (ItemStore::clear) and of a list of
  // errors of up to kKeptErrors for the next use.
  void Clear() {
    success = false;
    if (errors.capacity() > kKeptErrors) {
      errors = std::vector<ErrorEntry>();
    } else {
      errors.clear();
    }
    items.clear();
    arrays.clear();
    trace = nullptr;
  }

 private:
  // Out of line: inlined with a value known while compiling, GCC 12 warns of an overlap that
  // cannot happen.
  static void Assign(std::string& item, std::string_view value);
};

}  // namespace veltra
