// Generates our national-scale benchmark set, deterministic from a seed:
//   gen_scale_data --out DIR [--seed N] [--records N] [--base DIR]
// writes the seven reference tables as plain CSV into DIR/reference/ (encipher them with
// `veltra refdata encrypt DIR/reference/ TARGET/` before preparing) and the activity of every
// method as JSON Lines into DIR/activity/. The base tables default to our demo tables.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "scale_activity.h"
#include "scale_reference.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path out;
  fs::path base = fs::path(VELTRA_SOURCE_DIR) / "data/demo/reference";
  uint64_t seed = 1718;
  int records = 100000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--out") {
      out = argv[i + 1];
    } else if (option == "--base") {
      base = argv[i + 1];
    } else if (option == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--records") {
      records = std::atoi(argv[i + 1]);
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty() || argc % 2 == 0 || records < 1) {
    std::cerr << "usage: gen_scale_data --out DIR [--seed N] [--records N] [--base DIR]\n";
    return 2;
  }
  const veltra::bench::ScaleCodes codes =
      veltra::bench::WriteScaleReference(base, out / "reference", seed, std::cout);
  if (codes.diagnoses.empty()) {
    std::cerr << "gen_scale_data: cannot read the base tables in " << base << " or write "
              << out / "reference"
              << "\n";
    return 1;
  }
  if (!veltra::bench::WriteScaleActivity(codes, out / "activity", records, seed + 1, std::cout)) {
    std::cerr << "gen_scale_data: cannot write " << out / "activity"
              << "\n";
    return 1;
  }
  return 0;
}
