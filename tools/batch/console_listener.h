// A batch run's listener on a console: each warning printed through the run's ProgressReport with
// its file and line (or lines), and the progress bar moved as rows are read. Used from one thread.
#pragma once

#include <cstdint>

#include "batch/progress.h"
#include "batch/run.h"

namespace veltra::tool {

class ConsoleListener : public BatchListener {
 public:
  explicit ConsoleListener(ProgressReport& progress) : progress_(progress) {}

  void Warning(const BatchWarning& warning) override;
  void Progress(uint64_t rows, uint64_t bytes, uint64_t totalBytes) override;

 private:
  ProgressReport& progress_;
};

}  // namespace veltra::tool
