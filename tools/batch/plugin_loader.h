// Loads the plug-in at run time through its C exports, as any host does. By default the library
// next to the veltra executable (for an installed command, the one in the installation's library
// folder); another path can be given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veltra/plugin.h"
#include "veltra/veltra.h"

namespace veltra::tool {

struct PluginApi {
  int32_t (*GetVersion)() = nullptr;
  PluginInfo* (*Info)(PluginInfo*) = nullptr;
  const char* (*PluginName)() = nullptr;
  int32_t (*VersionMjr)() = nullptr;
  int32_t (*VersionMnr)() = nullptr;
  const char* (*ProtocolFormat)() = nullptr;
  const char* (*Description)() = nullptr;
  int32_t (*GetSchema)(char*, uint64_t) = nullptr;
  bool (*Prepare)(const char*) = nullptr;
  int32_t (*Process)(uint32_t, const char*, char*, uint64_t) = nullptr;
  const char* (*LastError)() = nullptr;
  void (*SetReferenceDataKey)(const char*, size_t) = nullptr;
  // The handle interface: several reference sets at once.
  veltra_open_fn Open = nullptr;
  veltra_process_fn ProcessWith = nullptr;
  veltra_schema_fn SchemaOf = nullptr;
  veltra_table_counts_fn TableCounts = nullptr;
  veltra_warnings_fn Warnings = nullptr;
  veltra_close_fn Close = nullptr;
  veltra_explain_fn Explain = nullptr;
  veltra_status_text_fn StatusText = nullptr;
};

// One request grouped with its trace (veltra_explain): the reply and the trace document, each
// without its NUL; `status` is 0, or the veltra_status that refused the call.
struct Explained {
  std::string reply;
  std::string trace;
  int32_t status = 0;
};

class Plugin {
 public:
  // Loads the library; on failure `error` says why and the plugin is not usable.
  bool Load(const std::string& path, std::string& error);
  const PluginApi& api() const { return api_; }

  // Groups one request, growing `buffer` until the reply fits; returns the reply without its NUL.
  std::string_view Process(const std::string& request, std::vector<char>& buffer) const;
  std::string Schema() const;
  // Groups `request` with `grouper` and returns the reply with its trace, of at most `maxEvents`
  // events (0: the plug-in's default).
  Explained Explain(const veltra_grouper* grouper, const std::string& request,
                    std::size_t maxEvents) const;
  // The entry counts document of an open grouper (empty when it cannot be written).
  std::string TableCounts(const veltra_grouper* grouper) const;
  // The warnings document of an open grouper (empty when it cannot be written).
  std::string Warnings(const veltra_grouper* grouper) const;

 private:
  void* handle_ = nullptr;
  PluginApi api_;
};

// The reference set a batch groups with: the plug-in's default set (the one CS_Prepare put in
// force) or a grouper opened with veltra_open, which stays open for as long as this is used.
// Shared by every grouping thread; each thread passes its own buffer.
class GroupingSet {
 public:
  explicit GroupingSet(const Plugin& plugin, const veltra_grouper* grouper = nullptr)
      : plugin_(plugin), grouper_(grouper) {}

  // Groups one request, growing `buffer` until the reply fits; returns the reply without its NUL.
  std::string_view Process(const std::string& request, std::vector<char>& buffer) const;
  std::string Schema() const;
  // Whether Explain can trace: only a grouper opened with veltra_open can.
  bool CanExplain() const { return grouper_ != nullptr; }
  // Requires: CanExplain(). The reply (the one Process gives) with its trace.
  Explained Explain(const std::string& request) const {
    return plugin_.Explain(grouper_, request, 0);
  }

 private:
  const Plugin& plugin_;
  const veltra_grouper* grouper_;
};

// The plug-in next to the running executable.
std::string DefaultPluginPath();

}  // namespace veltra::tool
