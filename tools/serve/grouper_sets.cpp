#include "serve/grouper_sets.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <vector>

namespace veltra::serve {
namespace {

// The last name of a folder text, whether it ends with a separator or not.
std::string FolderName(const std::string& folder) {
  std::filesystem::path path(folder);
  if (!path.has_filename()) path = path.parent_path();
  const std::string name = path.filename().string();
  return name.empty() || name == "." ? std::string("reference data") : name;
}

std::string UniqueName(const std::vector<GrouperSet>& sets, const std::string& base) {
  std::string name = base;
  for (int number = 2;; ++number) {
    bool taken = false;
    for (const GrouperSet& set : sets) taken = taken || set.name == name;
    if (!taken) return name;
    name = base + " (" + std::to_string(number) + ")";
  }
}

std::string SchemaOf(const tool::Plugin& plugin, const veltra_grouper* grouper) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int64_t needed = plugin.api().SchemaOf(grouper, buffer.data(), buffer.size());
    if (needed <= 0) return {};
    if (static_cast<std::size_t>(needed) <= buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(needed) - 1);
    }
    buffer.resize(static_cast<std::size_t>(needed));
  }
}

}  // namespace

GrouperSets::~GrouperSets() { CloseAll(); }

void GrouperSets::CloseAll() {
  for (GrouperSet& set : sets_) plugin_.api().Close(set.grouper);
  sets_.clear();
}

bool GrouperSets::Open(const std::vector<std::string>& folders, std::string_view key,
                       std::string& error) {
  for (const std::string& folder : folders) {
    veltra_error why{};
    veltra_grouper* grouper = plugin_.api().Open(folder.c_str(), key.empty() ? nullptr : key.data(),
                                                 key.size(), &why);
    if (grouper == nullptr) {
      error = "cannot open the reference data " + folder + ": " + why.message;
      CloseAll();
      return false;
    }
    GrouperSet set{UniqueName(sets_, FolderName(folder)), folder, grouper, {}};
    set.schema = SchemaOf(plugin_, grouper);
    sets_.push_back(std::move(set));
  }
  return true;
}

std::string GrouperSets::SetsDocument() const {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  writer.Key("Sets");
  writer.StartArray();
  for (const GrouperSet& set : sets_) {
    writer.StartObject();
    writer.Key("Name");
    writer.String(set.name.c_str(), static_cast<rapidjson::SizeType>(set.name.size()));
    writer.Key("Folder");
    writer.String(set.folder.c_str(), static_cast<rapidjson::SizeType>(set.folder.size()));
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

}  // namespace veltra::serve
