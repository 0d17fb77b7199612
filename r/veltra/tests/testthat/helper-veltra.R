# The build the tests run against: VELTRA_BUILD (the build folder, with the veltra command and
# the libraries), VELTRA_SOURCE (the source tree, for the demo activity and the fixtures), else
# the tree this package sits in. The demo reference data is enciphered once per run.

source_tree <- function() {
  given <- Sys.getenv("VELTRA_SOURCE")
  if (nzchar(given)) return(normalizePath(given))
  normalizePath(file.path(getwd(), "..", "..", "..", ".."), mustWork = FALSE)
}

build_tree <- function() {
  given <- Sys.getenv("VELTRA_BUILD")
  if (nzchar(given)) normalizePath(given) else file.path(source_tree(), "build")
}

veltra_command <- function(..., input = NULL) {
  out <- tempfile()
  err <- tempfile()
  on.exit(unlink(c(out, err)))
  status <- system2(file.path(build_tree(), "veltra"), c(...), stdout = out, stderr = err,
                    input = input)
  list(status = status, stdout = readLines(out, warn = FALSE, encoding = "UTF-8"),
       stderr = readLines(err, warn = FALSE))
}

encipher <- function(plain, folder) {
  done <- veltra_command("refdata", "encrypt", "--force", paste0(plain, "/"), paste0(folder, "/"))
  if (done$status != 0) stop(paste(done$stderr, collapse = "\n"))
  paste0(folder, "/")
}

if (!nzchar(Sys.getenv("VELTRA_LIBRARY"))) {
  Sys.setenv(VELTRA_LIBRARY = file.path(build_tree(), "libveltra_1718.so"))
}

demo_data <- encipher(file.path(source_tree(), "data/demo/reference"),
                      file.path(tempdir(), "demo-data"))

# The demo CSV files and the method each is grouped with.
demo_csvs <- c(
  "data/demo/activity/apc-extract.csv" = "APC",
  setNames(c("APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"),
           sprintf("tests/fixtures/group-activity/%s.csv",
                   tolower(c("APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD")))))

# A CSV file as a data frame of texts, blank cells as "".
read_texts <- function(path) {
  utils::read.csv(path, colClasses = "character", na.strings = character(), check.names = FALSE,
                  encoding = "UTF-8")
}

# A result of group_frame as a plain data frame, without its attributes.
plain <- function(frame) {
  frame <- as.data.frame(frame)
  attr(frame, "rejected") <- NULL
  attr(frame, "warnings") <- NULL
  frame
}
