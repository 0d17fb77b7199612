# Batch grouping from R against `veltra group`: a generated admitted care frame of
# VELTRA_BENCH_R_ROWS rows (default 1,000,000; the spells of the demo extract over and over, each
# copy with a SpellId of its own) grouped by group_frame() with 1 and 2 threads, and the same rows
# as a CSV file grouped file to file by `veltra group` with the same threads. Each figure is the
# best of VELTRA_BENCH_R_REPETITIONS runs (default 3; the command and group_frame take turns),
# timed from the call to the result in hand (the frame back in R, the output file in place). The
# frame's result is checked against the command's output, cell for cell.
#
# Writes one Markdown row per figure to VELTRA_BENCH_SUMMARY (or prints them). Run by scripts/bench
# with the package installed into BUILD/r-library by scripts/setup:
#     Rscript bench/r_group_bench.R BUILD

arguments <- commandArgs(trailingOnly = TRUE)
build <- normalizePath(if (length(arguments)) arguments[[1]] else "build")
source_tree <- normalizePath(".")
library(veltra, lib.loc = file.path(build, "r-library"))
Sys.setenv(VELTRA_LIBRARY = file.path(build, "libveltra_1718.so"))

rows <- as.numeric(Sys.getenv("VELTRA_BENCH_R_ROWS", "1000000"))
repetitions <- max(1L, as.integer(Sys.getenv("VELTRA_BENCH_R_REPETITIONS", "3")))
work <- file.path(build, "bench", "r")
dir.create(work, recursive = TRUE, showWarnings = FALSE)
veltra <- file.path(build, "veltra")
data_dir <- paste0(file.path(work, "data"), "/")
system2(veltra, c("refdata", "encrypt", "--force", "data/demo/reference/", data_dir), stdout = FALSE)

# The demo extract's spells over and over, in turn, until there are `rows` rows.
activity_frame <- function(rows) {
  extract <- utils::read.csv(file.path(source_tree, "data/demo/activity/apc-extract.csv"),
                             colClasses = "character", na.strings = character(),
                             check.names = FALSE)
  spells <- split(seq_len(nrow(extract)), factor(extract$SpellId, unique(extract$SpellId)))
  per_round <- sum(lengths(spells))
  copies <- ceiling(rows / per_round) * length(spells)
  picked <- spells[(seq_len(copies) - 1L) %% length(spells) + 1L]
  frame <- extract[unlist(picked, use.names = FALSE), ]
  frame$SpellId <- sprintf("S%07d", rep.int(seq_len(copies), lengths(picked)))
  rownames(frame) <- NULL
  frame
}

frame <- activity_frame(rows)
activity <- file.path(work, sprintf("apc-%.0f.csv", rows))
data.table::fwrite(frame, activity)  # cells quoted only where they must be
expected_file <- file.path(work, "expected.csv")

timed <- function(run) {
  gc()
  system.time(run())[["elapsed"]]
}

run_command <- function(threads) {
  status <- system2(veltra, c("group", "--method", "APC", "--data", data_dir, "--carry", "Note",
                              "--threads", threads, "--no-progress", activity, "-o",
                              expected_file), stderr = FALSE)
  if (status != 0) stop("veltra group failed")
}

g <- grouper(data_dir)
lines <- character()
for (threads in c(1L, 2L)) {
  times <- list(command = numeric(), frame = numeric())
  for (i in seq_len(repetitions)) {
    times$command <- c(times$command, timed(function() run_command(threads)))
    times$frame <- c(times$frame, timed(function() {
      grouped <<- group_frame(g, frame, "APC", threads = threads, carry = "Note")
    }))
  }
  expected <- utils::read.csv(expected_file, colClasses = "character",
                              na.strings = character(), check.names = FALSE)
  attr(grouped, "rejected") <- NULL
  attr(grouped, "warnings") <- NULL
  if (!identical(grouped, expected)) stop("R bench: group_frame's result differs from veltra group's")
  frame_time <- min(times$frame)
  command_time <- min(times$command)
  ratio <- frame_time / command_time
  lines <- c(lines, sprintf(paste0(
    "| R group_frame, %d thread%s (%d APC rows, frame to frame) | %.0f rows/s | veltra group ",
    "--threads %d (file to file): %.0f rows/s | %.2f x the time | at most 1.3 x the time | %s |"),
    threads, if (threads == 1L) "" else "s", nrow(frame), nrow(frame) / frame_time, threads,
    nrow(frame) / command_time, ratio, if (ratio <= 1.3) "met" else "missed"))
}
close_grouper(g)
summary <- Sys.getenv("VELTRA_BENCH_SUMMARY")
if (nzchar(summary)) cat(lines, file = summary, sep = "\n", append = TRUE)
writeLines(lines)
