#include "batch/console_listener.h"

#include <string>

namespace veltra::tool {

void ConsoleListener::Warning(const BatchWarning& warning) {
  std::string text = warning.file.empty() ? "" : warning.file + ": ";
  if (warning.line > 0) {
    text += warning.lastLine > warning.line
                ? "lines " + std::to_string(warning.line) + "-" + std::to_string(warning.lastLine)
                : "line " + std::to_string(warning.line);
    text += ": ";
  }
  progress_.Message(text + warning.text);
}

void ConsoleListener::Progress(uint64_t rows, uint64_t bytes, uint64_t totalBytes) {
  progress_.SetTotalBytes(totalBytes);
  progress_.Update(rows, bytes);
}

}  // namespace veltra::tool
