#include "batch/plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace veltra::tool {
namespace {

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr) {
    error = std::string("the plug-in does not export ") + name;
    return false;
  }
  return true;
}

// Calls `produce(buffer, capacity)` until what it wrote fits, growing the buffer as the result
// asks; returns the document without its terminator.
template <typename Produce>
std::string_view ProduceWhole(std::vector<char>& buffer, Produce produce) {
  if (buffer.size() < 4096) buffer.resize(4096);
  for (;;) {
    const int64_t result = produce(buffer.data(), buffer.size());
    if (result <= 0) return {};
    auto written = static_cast<std::size_t>(result);
    if (written < buffer.size()) return std::string_view(buffer.data(), written - 1);
    buffer.resize(written + 1 > buffer.size() * 2 ? written + 1 : buffer.size() * 2);
  }
}

}  // namespace

std::string DefaultPluginPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return "libveltra_1718.so";
  std::string executable(path, static_cast<std::size_t>(length));
  const std::string folder = executable.substr(0, executable.rfind('/') + 1);
  const std::string beside = folder + "libveltra_1718.so";
#ifdef VELTRA_INSTALLED_PLUGIN_FOLDER
  // Installed, the library is in the library folder of the installation instead.
  if (access(beside.c_str(), F_OK) != 0) {
    return folder + VELTRA_INSTALLED_PLUGIN_FOLDER "/libveltra_1718.so";
  }
#endif
  return beside;
}

bool Plugin::Load(const std::string& path, std::string& error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error = "cannot load the plug-in " + path + (reason ? std::string(": ") + reason : "");
    return false;
  }
  return Resolve(handle_, "GetVersion", api_.GetVersion, error) &&
         Resolve(handle_, "Info", api_.Info, error) &&
         Resolve(handle_, "CS_PluginName", api_.PluginName, error) &&
         Resolve(handle_, "CS_VersionMjr", api_.VersionMjr, error) &&
         Resolve(handle_, "CS_VersionMnr", api_.VersionMnr, error) &&
         Resolve(handle_, "CS_ProtocolFormat", api_.ProtocolFormat, error) &&
         Resolve(handle_, "CS_Description", api_.Description, error) &&
         Resolve(handle_, "CS_GetSchema", api_.GetSchema, error) &&
         Resolve(handle_, "CS_Prepare", api_.Prepare, error) &&
         Resolve(handle_, "CS_Process", api_.Process, error) &&
         Resolve(handle_, "CS_LastError", api_.LastError, error) &&
         Resolve(handle_, "CS_SetReferenceDataKey", api_.SetReferenceDataKey, error) &&
         Resolve(handle_, "veltra_open", api_.Open, error) &&
         Resolve(handle_, "veltra_process", api_.ProcessWith, error) &&
         Resolve(handle_, "veltra_schema", api_.SchemaOf, error) &&
         Resolve(handle_, "veltra_table_counts", api_.TableCounts, error) &&
         Resolve(handle_, "veltra_warnings", api_.Warnings, error) &&
         Resolve(handle_, "veltra_close", api_.Close, error) &&
         Resolve(handle_, "veltra_explain", api_.Explain, error) &&
         Resolve(handle_, "veltra_status_text", api_.StatusText, error);
}

Explained Plugin::Explain(const veltra_grouper* grouper, const std::string& request,
                          std::size_t maxEvents) const {
  Explained explained;
  std::vector<char> reply(4096);
  std::vector<char> trace(1 << 16);
  for (;;) {
    int64_t traceSize = 0;
    const int64_t replySize =
        api_.Explain(grouper, request.data(), request.size(), reply.data(), reply.size(),
                     trace.data(), trace.size(), maxEvents, &traceSize);
    if (replySize < 0) {
      explained.status = static_cast<int32_t>(-replySize);
      return explained;
    }
    const auto replyNeeded = static_cast<std::size_t>(replySize);
    const auto traceNeeded = static_cast<std::size_t>(traceSize);
    if (replyNeeded <= reply.size() && traceNeeded <= trace.size()) {
      explained.reply.assign(reply.data(), replyNeeded - 1);
      explained.trace.assign(trace.data(), traceNeeded - 1);
      return explained;
    }
    if (replyNeeded > reply.size()) reply.resize(replyNeeded);
    if (traceNeeded > trace.size()) trace.resize(traceNeeded);
  }
}

std::string_view Plugin::Process(const std::string& request, std::vector<char>& buffer) const {
  return ProduceWhole(buffer, [&](char* data, std::size_t capacity) {
    return api_.Process(0, request.c_str(), data, capacity);
  });
}

std::string Plugin::Schema() const {
  std::vector<char> buffer;
  return std::string(ProduceWhole(
      buffer, [&](char* data, std::size_t capacity) { return api_.GetSchema(data, capacity); }));
}

std::string Plugin::TableCounts(const veltra_grouper* grouper) const {
  std::vector<char> buffer;
  return std::string(ProduceWhole(buffer, [&](char* data, std::size_t capacity) {
    return api_.TableCounts(grouper, data, capacity);
  }));
}

std::string Plugin::Warnings(const veltra_grouper* grouper) const {
  std::vector<char> buffer;
  return std::string(ProduceWhole(buffer, [&](char* data, std::size_t capacity) {
    return api_.Warnings(grouper, data, capacity);
  }));
}

std::string_view GroupingSet::Process(const std::string& request, std::vector<char>& buffer) const {
  if (grouper_ == nullptr) return plugin_.Process(request, buffer);
  return ProduceWhole(buffer, [&](char* data, std::size_t capacity) {
    return plugin_.api().ProcessWith(grouper_, request.data(), request.size(), data, capacity);
  });
}

std::string GroupingSet::Schema() const {
  if (grouper_ == nullptr) return plugin_.Schema();
  std::vector<char> buffer;
  return std::string(ProduceWhole(buffer, [&](char* data, std::size_t capacity) {
    return plugin_.api().SchemaOf(grouper_, data, capacity);
  }));
}

}  // namespace veltra::tool
