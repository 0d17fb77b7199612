command_output <- function(path, method, ...) {
  out <- tempfile(fileext = ".csv")
  errors <- tempfile(fileext = ".csv")
  done <- veltra_command("group", "--method", method, "--data", demo_data, "--no-progress", ...,
                         path, "-o", out, "--errors", errors)
  expect_true(done$status %in% c(0, 1))
  list(output = read_texts(out), errors = read_texts(errors))
}

g <- grouper(demo_data)

test_that("every demo CSV groups as veltra group groups it", {
  for (file in names(demo_csvs)) {
    path <- file.path(source_tree(), file)
    method <- demo_csvs[[file]]
    expected <- command_output(path, method)$output
    frame <- read_texts(path)
    expect_warning(grouped <- group_frame(g, frame, method, threads = 2), "Note: not an item")
    expect_identical(plain(grouped), expected, label = file)
    expect_identical(nrow(attr(grouped, "rejected")), 0L)
    carried <- group_frame(g, frame, method, carry = "Note")
    expect_identical(names(carried), names(expected))
  }
})

test_that("numbers, factors, logicals and NA are sent as the text of the file", {
  path <- file.path(source_tree(), names(demo_csvs)[[1]])
  expected <- group_frame(g, read_texts(path), "APC", carry = "Note")
  typed <- utils::read.csv(path, stringsAsFactors = TRUE)
  expect_type(typed$Age, "integer")
  expect_true(is.factor(typed$SEX) || is.integer(typed$SEX))
  expect_true(anyNA(typed$REHABILITATIONDAYS))
  typed$Age <- as.double(typed$Age)
  expect_identical(group_frame(g, typed, "APC", carry = "Note"), expected)
  flags <- data.frame(SpellId = c("A", "B"), Id = "1", Age = c(40, NA), Note = c(TRUE, NA))
  out <- suppressWarnings(group_frame(g, flags, "APC", carry = "Note"))
  expect_identical(out$Note, c("TRUE", ""))
  accented <- data.frame(SpellId = "A", Id = "1", Note = iconv("caf\u00e9", "UTF-8", "latin1"))
  expect_identical(Encoding(accented$Note), "latin1")
  out <- suppressWarnings(group_frame(g, accented, "APC", carry = "Note"))
  expect_identical(out$Note, "caf\u00e9")
  expect_identical(Encoding(out$Note), "UTF-8")
})

test_that("a data.table comes back as a data.table", {
  skip_if_not_installed("data.table")
  path <- file.path(source_tree(), names(demo_csvs)[[1]])
  table <- data.table::fread(path, colClasses = "character", na.strings = NULL)
  out <- group_frame(g, table, "APC", carry = "Note")
  expect_true(data.table::is.data.table(out))
  expect_identical(plain(out), plain(group_frame(g, read_texts(path), "APC", carry = "Note")))
})

test_that("warnings name their rows and rejected rows come back as an attribute", {
  demo <- read_texts(file.path(source_tree(), names(demo_csvs)[[1]]))
  frame <- demo[c(1, 4, 2, 5), ]
  frame$Note[[4]] <- strrep("9", 2e6)
  caught <- character()
  out <- withCallingHandlers(group_frame(g, frame, "APC", carry = "Note"), warning = function(w) {
    caught[[length(caught) + 1]] <<- conditionMessage(w)
    invokeRestart("muffleWarning")
  })
  expect_match(caught[[1]], "^frame: line 4 \\(row 3\\): .*comes again after other rows")
  expect_match(caught[[2]], "^frame: line 5 \\(row 4\\): ")
  expect_length(caught, 2)
  rejected <- attr(out, "rejected")
  expect_identical(rejected$Row, c(3L, 4L))
  expect_identical(rejected$SpellId, frame$SpellId[3:4])
  expect_identical(out$SpellId, frame$SpellId[1:2])
  expect_identical(attr(out, "warnings")$Row, c(3L, 4L))
})

test_that("bad frames give R errors with the engine's message", {
  frame <- read_texts(file.path(source_tree(), names(demo_csvs)[[1]]))
  frame$Note <- NULL
  expect_warning(out <- group_frame(g, frame[names(frame) != "SEX"], "APC"),
                 "SEX: an item APC requires")
  expect_identical(nrow(out), nrow(frame))
  expect_error(group_frame(g, frame, "XYZ"), "unknown method \"XYZ\".*APC", class = "veltra_error")
  expect_error(suppressWarnings(group_frame(g, frame[names(frame) != "SEX"], "APC", strict = TRUE)),
               "--strict", class = "veltra_error")
  expect_error(group_frame(g, data.frame(), "APC"), "no columns", class = "veltra_error")
  expect_error(group_frame(g, list(1, 2), "APC"), "data frame", class = "veltra_error")
  expect_error(group_frame(g, frame, 1), "method", class = "veltra_error")
  expect_error(group_frame(g, frame, "APC", threads = -1), "threads", class = "veltra_error")
  dated <- data.frame(SpellId = "A", Id = "1", ADMIDATE = Sys.Date())
  expect_error(group_frame(g, dated, "APC"), "ADMIDATE.*Date", class = "veltra_error")
  listed <- data.frame(SpellId = "A", Id = "1")
  listed$Diagnosis <- list("A01")
  expect_error(group_frame(g, listed, "APC"), "Diagnosis.*list", class = "veltra_error")
  empty <- group_frame(g, frame[0, ], "APC")
  expect_identical(names(empty)[1:3], c("SpellId", "Id", "Success"))
  expect_identical(nrow(empty), 0L)
})

close_grouper(g)
