// info, process, schema and check: the commands that drive the plug-in through its C exports.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "refdata/reference_files.h"

namespace veltra::tool {

const SecretBytes* CommandContext::Key() {
  std::string error;
  if (keys.Resolve(keyFile, error)) return &keys.key();
  std::cerr << "veltra: " << error << "\n";
  exitCode = 2;
  return nullptr;
}

bool CommandContext::LoadPlugin(Plugin& plugin) {
  const SecretBytes* key = Key();
  if (key == nullptr) return false;
  std::string error;
  if (!plugin.Load(pluginPath.empty() ? DefaultPluginPath() : pluginPath, error)) {
    std::cerr << "veltra: " << error << "\n";
    exitCode = 1;
    return false;
  }
  if (!keys.isDefault()) plugin.api().SetReferenceDataKey(key->data(), key->size());
  return true;
}

veltra_grouper* CommandContext::OpenGrouper(const Plugin& plugin, const std::string& folder,
                                            veltra_error& error) const {
  const SecretBytes& key = keys.key();
  return plugin.api().Open(folder.c_str(), key.data(), key.size(), &error);
}

std::string PrepareHint(const std::string& dataFolder) {
  namespace fs = std::filesystem;
  const bool endsWithSeparator =
      !dataFolder.empty() && (dataFolder.back() == '/' || dataFolder.back() == '\\');
  std::error_code status;
  const fs::path folder = dataFolder.empty() ? fs::path(".") : fs::path(dataFolder);
  std::string plainOnly;
  if (fs::is_directory(folder, status)) {
    for (std::string_view file : {kValidationListsFile, kListsFile, kRuleDefsFile, kTriggersFile,
                                  kCombinationFile, kCodeFile, kTrimpointFile}) {
      const std::string enciphered(file);
      const std::string plain = enciphered.substr(0, enciphered.size() - 4);
      if (fs::exists(folder / plain, status) && !fs::exists(folder / enciphered, status)) {
        plainOnly = plain;
        break;
      }
    }
  }
  if (!plainOnly.empty()) {
    return "hint: " + folder.string() + " holds the plain table " + plainOnly +
           " but not its enciphered form " + plainOnly +
           ".enc: encipher the tables with `veltra refdata encrypt " +
           (endsWithSeparator ? dataFolder : dataFolder + "/") + " OUT/` and give --data OUT/";
  }
  if (!endsWithSeparator && fs::is_directory(folder, status)) {
    return "hint: the folder text is passed to the plug-in exactly as given and each file name "
           "is appended to it, so end it with a separator: --data " +
           dataFolder + "/";
  }
  return {};
}

bool PrepareOrReport(const Plugin& plugin, const std::string& dataFolder) {
  if (plugin.api().Prepare(dataFolder.c_str())) return true;
  const std::string why = plugin.api().LastError();
  // The plug-in's text names the folder itself when a file of it failed.
  const bool named = !dataFolder.empty() && why.find(dataFolder) != std::string::npos;
  std::cerr << "veltra: prepare failed" << (named ? "" : " for " + dataFolder) << ": " << why
            << "\n";
  const std::string hint = PrepareHint(dataFolder);
  if (!hint.empty()) std::cerr << "veltra: " << hint << "\n";
  return false;
}

namespace {

// Reads standard input in blocks and hands over complete lines; flushes standard output whenever
// it has to wait for more input, so replies reach a pipe as soon as their requests are answered.
// A line is searched for its end only in the bytes that came since the last search, so a long
// line costs time in proportion to its length.
template <typename OnLine>
void ForEachInputLine(OnLine onLine) {
  std::string pending;
  std::size_t searched = 0;  // bytes of `pending` known to hold no line feed
  std::vector<char> block(1 << 16);
  for (;;) {
    std::fflush(stdout);
    ssize_t count = read(STDIN_FILENO, block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(block.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', searched)) != std::string::npos;
         start = searched = end + 1) {
      onLine(std::string_view(pending).substr(start, end - start));
    }
    pending.erase(0, start);
    searched = pending.size();
  }
  if (!pending.empty()) onLine(std::string_view(pending));
  std::fflush(stdout);
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommandContext& context) {
  CLI::App* info = app.add_subcommand("info", "Show the plug-in's name, description and versions");
  info->callback([&context] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    const PluginApi& api = plugin.api();
    PluginInfo details{};
    api.Info(&details);
    std::printf(
        "name: %s\ndescription: %s\nversion: %d.%d\nprotocol: %s\nkind: %s\n"
        "interface version: %d\n",
        api.PluginName(), api.Description(), api.VersionMjr(), api.VersionMnr(),
        api.ProtocolFormat(), details.kind, api.GetVersion());
  });
}

void AddProcessCommand(CLI::App& app, CommandContext& context) {
  CLI::App* process = app.add_subcommand(
      "process", "Group JSON requests, one per line of standard input, one reply per line");
  auto dataFolder = std::make_shared<std::string>();
  process
      ->add_option("--data", *dataFolder,
                   "Reference data folder, passed to the plug-in exactly as given (end it with /)")
      ->required();
  process->callback([&context, dataFolder] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    // A failed preparation still answers every request (with the unknown-method reply), as a
    // host would, and ends with exit code 1.
    if (!PrepareOrReport(plugin, *dataFolder)) context.exitCode = 1;
    std::vector<char> buffer(1 << 16);
    std::string request;
    ForEachInputLine([&](std::string_view line) {
      request.assign(line);
      std::string_view reply = plugin.Process(request, buffer);
      std::fwrite(reply.data(), 1, reply.size(), stdout);
      std::fputc('\n', stdout);
    });
  });
}

void AddSchemaCommand(CLI::App& app, CommandContext& context) {
  CLI::App* schema = app.add_subcommand("schema", "Prepare, then print the schema document");
  auto dataFolder = std::make_shared<std::string>();
  schema->add_option("--data", *dataFolder, "Reference data folder (end it with /)")->required();
  schema->callback([&context, dataFolder] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    if (!PrepareOrReport(plugin, *dataFolder)) context.exitCode = 1;
    std::printf("%s\n", plugin.Schema().c_str());
  });
}

}  // namespace veltra::tool
