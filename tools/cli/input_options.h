// How the batch commands (group, compare) read their CSV input: one set of options, with one help
// text each, so that both read the same files the same way. AddInputOptions declares them on a
// command; ApplyInputOptions, in the command's callback, puts what was given into the run's
// BatchOptions.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "batch/run.h"

namespace veltra::tool {

// What the options hold before they become BatchOptions.
struct InputSettings {
  std::string separator;  // "", ",", ";", "tab", "\t" or "|"
  std::string encoding = "utf-8";
  uint64_t unsortedMiB = 0;
};

// --separator, --carry, --strict, --unsorted, --unsorted-memory, --max-spell-rows,
// --max-row-bytes and --encoding, into `options` and `settings` (both must outlive the command).
void AddInputOptions(CLI::App& command, BatchOptions& options, InputSettings& settings);

void ApplyInputOptions(const InputSettings& settings, BatchOptions& options);

}  // namespace veltra::tool
