// The reference sets `veltra serve` groups with: one grouper of the handle interface per --data
// folder, opened with the run's key (which stays with the command and the plug-in and is never
// part of anything served), each named after its folder. A set's schema is read once, at open. After
// Open the sets never change and may be used from any number of threads; the destructor closes
// the groupers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/plugin_loader.h"

namespace veltra::serve {

struct GrouperSet {
  std::string name;    // the folder's last name, made unique with " (2)", " (3)", ...
  std::string folder;  // as given
  veltra_grouper* grouper = nullptr;
  std::string schema;  // the schema document, as veltra_schema writes it
};

class GrouperSets {
 public:
  explicit GrouperSets(const tool::Plugin& plugin) : plugin_(plugin) {}
  ~GrouperSets();
  GrouperSets(const GrouperSets&) = delete;
  GrouperSets& operator=(const GrouperSets&) = delete;

  // Opens every folder, in order. On failure, `error` names the folder and says why (with the
  // hint a failed preparation gets, when one applies), and nothing stays open. An empty `key`
  // opens with the plug-in's key setting.
  bool Open(const std::vector<std::string>& folders, std::string_view key, std::string& error);

  const tool::Plugin& plugin() const { return plugin_; }
  std::size_t size() const { return sets_.size(); }
  const GrouperSet& at(std::size_t index) const { return sets_[index]; }
  // The sets document: {"Sets":[{"Name":...,"Folder":...},...]} in --data order.
  std::string SetsDocument() const;

 private:
  void CloseAll();

  const tool::Plugin& plugin_;
  std::vector<GrouperSet> sets_;
};

}  // namespace veltra::serve
