#include "cli/input_options.h"

#include "batch/text_encoding.h"

namespace veltra::tool {

void AddInputOptions(CLI::App& command, BatchOptions& options, InputSettings& settings) {
  settings.unsortedMiB = options.unsortedMemory >> 20;
  command
      .add_option("--separator", settings.separator,
                  "Column separator of the input: , ; tab or | (default: found in each header)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return text == "," || text == ";" || text == "tab" || text == "\t" || text == "|"
                       ? std::string()
                       : "the separator is one of , ; tab |";
          },
          "SEPARATOR"));
  command
      .add_option("--carry", options.carried,
                  "Columns to carry to the output without a warning (names, comma-separated; "
                  "may be given again)")
      ->delimiter(',')
      ->allow_extra_args(false);
  command.add_flag("--strict", options.strict,
                   "Refuse (exit 2) an input whose header draws a warning: a column that is not "
                   "an item, a required item without a column");
  command.add_flag("--unsorted", options.unsorted,
                   "Rows of one spell need not be adjacent (their order among themselves is the "
                   "order of its episodes): the whole input is held, then every spell grouped "
                   "whole (output rows stay in input order)");
  command
      .add_option("--unsorted-memory", settings.unsortedMiB,
                  "MiB of rows --unsorted may hold (default 2048)")
      ->check(CLI::PositiveNumber);
  command
      .add_option("--max-spell-rows", options.maxSpellRows,
                  "Most rows one spell may have; a longer one is rejected (default 10000)")
      ->check(CLI::PositiveNumber);
  command
      .add_option("--max-row-bytes", options.limits.maxRowBytes,
                  "Most bytes of text one row may hold; a longer row is rejected (default "
                  "1048576)")
      ->check(CLI::PositiveNumber);
  command
      .add_option("--encoding", settings.encoding,
                  "Character encoding of the input: utf-8 (default; a cell that is not UTF-8 "
                  "rejects its row) or windows-1252 (converted to UTF-8)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return EncodingNamed(text) ? std::string() : "the encoding is utf-8 or windows-1252";
          },
          "ENCODING"));
}

void ApplyInputOptions(const InputSettings& settings, BatchOptions& options) {
  if (!settings.separator.empty()) {
    options.separator = settings.separator == "tab" ? '\t' : settings.separator.front();
  }
  options.limits.encoding = *EncodingNamed(settings.encoding);
  options.unsortedMemory = settings.unsortedMiB << 20;
}

}  // namespace veltra::tool
