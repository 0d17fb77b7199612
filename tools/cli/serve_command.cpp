// serve: a local web page to enter, group and understand one record, over the handle interface.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/output_file.h"
#include "cli/commands.h"
#include "serve/access_guard.h"
#include "serve/api.h"
#include "serve/grouper_sets.h"
#include "serve/server.h"

extern char** environ;

namespace veltra::tool {
namespace {

struct ServeOptions {
  std::vector<std::string> dataFolders;
  serve::ServeSettings settings;
  bool open = false;
};

// Opens the page in the desktop's browser through a file that only this user can read (in a
// folder of mode 0700), so the token never stands on a command line. The folder is removed when
// the server stops.
class BrowserOpener {
 public:
  ~BrowserOpener() {
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  void Open(const std::string& url) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string pattern =
        std::string(runtime != nullptr && *runtime ? runtime : "/tmp") + "/veltra-serve-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "veltra: cannot make a folder for --open; open the address above by hand\n";
      return;
    }
    folder_ = pattern;
    const std::string page = folder_ + "/open.html";
    OutputFile file;
    std::string error;
    if (!file.Open(page, error) ||
        !file.Write("<!doctype html><meta http-equiv=\"refresh\" content=\"0;url=" + url +
                    "\"><title>veltra serve</title>\n") ||
        !file.Commit(error)) {
      std::cerr << "veltra: " << error << "; open the address above by hand\n";
      return;
    }
    char program[] = "xdg-open";
    std::string argument = page;
    char* arguments[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) {
      std::cerr << "veltra: cannot run xdg-open; open the address above in a browser\n";
    }
  }

 private:
  std::string folder_;
};

void PrintCounts(const serve::ServeCounts& counts) {
  std::cerr << "veltra serve: stopped; answered " << counts.page << " page file"
            << (counts.page == 1 ? "" : "s") << " and " << counts.api << " API call"
            << (counts.api == 1 ? "" : "s") << "; refused " << counts.refused
            << " (no token or a wrong one, a foreign Host or Origin), rejected " << counts.rejected
            << " (malformed or too large), failed " << counts.failed << "\n";
}

int RunServe(const Plugin& plugin, const SecretBytes& key, const ServeOptions& options) {
  serve::GrouperSets sets(plugin);
  std::string error;
  if (!sets.Open(options.dataFolders, key.view(), error)) {
    std::cerr << "veltra: " << error << "\n";
    for (const std::string& folder : options.dataFolders) {
      const std::string hint = PrepareHint(folder);
      if (!hint.empty()) std::cerr << "veltra: " << hint << "\n";
    }
    return 1;
  }
  std::string token;
  if (!serve::NewToken(token, error)) {
    std::cerr << "veltra: " << error << "\n";
    return 1;
  }
  // The signals that stop the server are taken by one thread of their own; every thread started
  // from here on inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&stopSignals, signal);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const serve::Api api(sets, 0);
  serve::Server server(api, options.settings, token);
  // Said before listening, so that it stands even when the address cannot be had.
  if (!serve::IsLoopbackHost(options.settings.host)) {
    std::cerr << "veltra: warning: serving on " << options.settings.host
              << ", not on this machine alone: anyone who can reach it and learns the token can "
                 "group with these reference sets, and the traffic is not encrypted\n";
  }
  if (!server.Bind(error)) {
    std::cerr << "veltra: " << error << "\n";
    return 1;
  }
  std::printf("veltra serve: %zu reference set%s:", sets.size(), sets.size() == 1 ? "" : "s");
  for (std::size_t index = 0; index < sets.size(); ++index) {
    std::printf("%s %s (%s)", index == 0 ? "" : ",", sets.at(index).name.c_str(),
                sets.at(index).folder.c_str());
  }
  std::printf(
      "\nOpen this address in a browser (it holds the session's token):\n  %s\n"
      "Press Ctrl+C to stop.\n",
      server.Url().c_str());
  std::fflush(stdout);
  BrowserOpener opener;
  if (options.open) opener.Open(server.Url());

  std::thread stopper([&server, &stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
  });
  const bool served = server.Run();
  pthread_kill(stopper.native_handle(), SIGUSR1);
  stopper.join();
  PrintCounts(server.Counts());
  if (!served) {
    std::cerr << "veltra: the server stopped: it could not accept connections\n";
    return 1;
  }
  return 0;
}

}  // namespace

void AddServeCommand(CLI::App& app, CommandContext& context) {
  CLI::App* serve = app.add_subcommand(
      "serve", "Serve a local web page to enter, group and explain one record at a time");
  serve->footer(
      "The page builds its form from the schema, groups through the handle interface (one "
      "grouper per --data folder; the page can compare a record under two of them) and shows "
      "each result with its errors beside their fields and the trace as a tree.\n"
      "Security: the server listens on 127.0.0.1 unless --host says otherwise (with a warning). "
      "The address it prints holds a token made at start from the system's random source; "
      "every API call must carry it, and the Host header must name this server. Bodies are "
      "limited by --max-body; a client that sends or reads nothing for 5 seconds is cut off. "
      "Only counts of requests are printed, when the server stops, never their contents.\n"
      "API (JSON, \"Authorization: Bearer TOKEN\"): GET /api/sets, GET /api/schema?set=N, "
      "POST /api/group?set=N (the body a request document, the answer its reply), POST "
      "/api/explain?set=N ({\"Reply\",\"Trace\"}), POST /api/csv?method=M&set=N (a CSV header "
      "and the rows of one spell, answered with the request `veltra group` would send).\n"
      "Exit codes: 0 stopped by Ctrl+C or a signal, 1 a failure (the reference data, the "
      "address), 2 usage error.\n");
  auto options = std::make_shared<ServeOptions>();
  serve
      ->add_option("--data", options->dataFolders,
                   "Reference data folder (end it with /); again for more sets to compare")
      ->required()
      ->take_all();
  serve->add_option("--port", options->settings.port, "Port to listen on (default 8718; 0: any)")
      ->check(CLI::Range(0, 65535));
  serve->add_option("--host", options->settings.host,
                    "Address to listen on (default 127.0.0.1; any other is warned about)");
  serve->add_flag("--open", options->open, "Open the page in the desktop's browser");
  serve
      ->add_option("--max-body", options->settings.maxBodyBytes,
                   "Largest request body taken, in bytes (default 1048576)")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 30));
  serve->callback([&context, options] {
    Plugin plugin;
    if (!context.LoadPlugin(plugin)) return;
    context.exitCode = RunServe(plugin, context.keys.key(), *options);
  });
}

}  // namespace veltra::tool
