demo_requests <- function() {
  files <- sort(Sys.glob(file.path(source_tree(), "data/demo/activity/*.jsonl")))
  lines <- unlist(lapply(files, readLines, encoding = "UTF-8"))
  lines[nzchar(trimws(lines))]
}

test_that("replies are those of veltra process, as text and as lists", {
  requests <- demo_requests()
  done <- veltra_command("process", "--data", demo_data, input = requests)
  expect_equal(done$status, 0)
  expect_true(length(requests) > 40)
  expect_equal(length(done$stdout), length(requests))
  g <- grouper(demo_data)
  on.exit(close_grouper(g))
  for (i in seq_along(requests)) {
    expect_identical(group_request(g, requests[[i]]), done$stdout[[i]])
    listed <- jsonlite::parse_json(requests[[i]])
    expect_identical(group_request(g, listed), done$stdout[[i]])
    expect_identical(group_request(g, listed, parse = TRUE), jsonlite::parse_json(done$stdout[[i]]))
  }
})

test_that("a request list may hold numbers, factors, NA and one-code arrays", {
  g <- grouper(demo_data)
  on.exit(close_grouper(g))
  texts <- list(Group = "NRD", Spell = list(Id = "R1", Episodes = list(
    list(Id = "1", Age = "40", TRETSPEF = "", Diagnosis = list("N185")))))
  typed <- list(Group = factor("NRD"), Spell = list(Id = "R1", Episodes = list(
    list(Id = 1, Age = 40L, TRETSPEF = NA, Diagnosis = I("N185")))))
  expect_identical(group_request(g, typed), group_request(g, texts))
  expect_identical(group_request(g, "not json"), "{}")
  expect_error(group_request(g, 42), "JSON text, or a list", class = "veltra_error")
  expect_error(group_request(g, list(Group = Sys.Date())), "give items as text")
})

test_that("the schema and the trace are lists", {
  g <- grouper(demo_data)
  on.exit(close_grouper(g))
  done <- veltra_command("schema", "--data", demo_data)
  expect_identical(schema(g), jsonlite::parse_json(paste(done$stdout, collapse = "\n")))
  request <- demo_requests()[[1]]
  trace <- explain(g, request)
  expect_true(is.list(trace$Trace))
  expect_identical(attr(trace, "reply"), group_request(g, request))
  expect_error(explain(g, request, max_events = -1), "max_events")
})

test_that("two reference sets are open at once", {
  plain <- file.path(tempdir(), "next-plain")
  dir.create(plain, showWarnings = FALSE)
  file.copy(Sys.glob(file.path(source_tree(), "tests/fixtures/group-all/*.csv")), plain,
            overwrite = TRUE)
  file.copy(file.path(source_tree(), "tests/fixtures/handle-next/Trimpoint.csv"), plain,
            overwrite = TRUE)
  current <- encipher(file.path(source_tree(), "tests/fixtures/group-all"),
                      file.path(tempdir(), "current"))
  following <- encipher(plain, file.path(tempdir(), "next"))
  requests <- demo_requests()
  request <- requests[grepl("APC-HIP-LONG-STAY", requests)]
  this_year <- grouper(current)
  next_year <- grouper(following)
  first <- group_request(this_year, request, parse = TRUE)
  second <- group_request(next_year, request, parse = TRUE)
  expect_false(identical(first$SpellTrimpoint, second$SpellTrimpoint))
  expect_identical(group_request(this_year, request, parse = TRUE), first)
  expect_true(close_grouper(this_year))
  expect_identical(group_request(next_year, request, parse = TRUE), second)
  close_grouper(next_year)
})

test_that("1,000 groupers opened and dropped leave none open", {
  open_files <- function() length(list.files("/proc/self/fd"))
  before <- veltra:::open_groupers()
  files <- open_files()
  request <- demo_requests()[[1]]
  for (i in seq_len(1000)) {
    g <- grouper(demo_data)
    if (i %% 2 == 0) close_grouper(g)
    if (i %% 100 == 0) expect_true(startsWith(group_request(grouper(demo_data), request), "{"))
  }
  rm(g)
  gc()
  expect_equal(veltra:::open_groupers(), before)
  expect_equal(open_files(), files)
})

test_that("a closed grouper is an R error, closing again does nothing", {
  g <- grouper(demo_data)
  expect_true(close_grouper(g))
  expect_false(close_grouper(g))
  expect_output(print(g), "closed")
  frame <- read_texts(file.path(source_tree(), names(demo_csvs)[[1]]))
  for (call in list(function() group_request(g, "{}"), function() schema(g),
                    function() explain(g, "{}"), function() group_frame(g, frame, "APC"))) {
    expect_error(call(), "the grouper is closed", class = "veltra_error")
  }
  expect_error(group_request("not a grouper", "{}"), "not a grouper")
})

test_that("opening fails with the plug-in's message, never the key", {
  missing <- file.path(tempdir(), "nowhere")
  error <- expect_error(grouper(missing), "nowhere", class = "veltra_error")
  expect_equal(error$code, 3L)
  partial <- file.path(tempdir(), "partial")
  dir.create(partial, showWarnings = FALSE)
  file.copy(Sys.glob(file.path(demo_data, "*")), partial, overwrite = TRUE)
  unlink(file.path(partial, "Lists.csv.enc"))
  error <- expect_error(grouper(partial), "Lists.csv.enc", class = "veltra_error")
  expect_equal(error$code, 4L)
  error <- expect_error(grouper(demo_data, key = "not the key"), class = "veltra_error")
  expect_equal(error$code, 5L)
  expect_false(grepl("not the key", conditionMessage(error), fixed = TRUE))
  expect_null(error$call)
  expect_error(grouper(demo_data, key = 42), "the key is one text")
  expect_error(grouper(c("a", "b")), "data_dir is the path of one folder")
})

test_that("the library is found, or the places tried are named", {
  here <- tempfile("lib")
  dir.create(here)
  expect_error(grouper(demo_data, library = here),
               paste0(here, "/libveltra_1718.so (no such file)"), fixed = TRUE)
  bogus <- file.path(here, "libveltra_1718.so")
  writeLines("not a library", bogus)
  expect_error(grouper(demo_data, library = bogus), "check library =")
  given <- Sys.getenv("VELTRA_LIBRARY")
  on.exit(Sys.setenv(VELTRA_LIBRARY = given))
  Sys.setenv(VELTRA_LIBRARY = file.path(here, "other.so"))
  expect_error(grouper(demo_data), "other.so (no such file); check VELTRA_LIBRARY", fixed = TRUE)
  Sys.unsetenv("VELTRA_LIBRARY")
  installed <- veltra:::installed_folders()
  skip_if(length(installed) == 0, "the package was installed without a library folder")
  g <- grouper(demo_data)
  expect_identical(dirname(veltra:::library_path(g)), normalizePath(installed))
  close_grouper(g)
})
