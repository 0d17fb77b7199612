# Grouping a data frame with the batch engine (veltra_batch_group), as `veltra group` groups a
# CSV file: the frame is handed over as the CSV text of its cells, so that the rules of the
# columns, spells and output live in one place, the engine.

shown_warnings <- 10L

group_frame <- function(g, df, method, threads = 1, carry = NULL, strict = FALSE,
                        unsorted = FALSE) {
  check_grouper(g)
  if (!is.data.frame(df)) {
    stop_veltra(sprintf("group_frame takes a data frame or a data.table, not %s",
                        paste(class(df), collapse = "/")), 1L)
  }
  if (!is.character(method) || length(method) != 1L || is.na(method) || !nzchar(method)) {
    stop_veltra("method is the name of one grouping method, such as \"APC\"", 1L)
  }
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) || threads < 0 ||
      threads != round(threads) || threads > 4096) {
    stop_veltra("threads is a whole number: 1 or more, or 0 for one per core", 1L)
  }
  if (!is.null(carry) && (!is.character(carry) || anyNA(carry))) {
    stop_veltra("carry names columns: a character vector", 1L)
  }
  for (flag in list(strict, unsorted)) {
    if (!is.logical(flag) || length(flag) != 1L || is.na(flag)) {
      stop_veltra("strict and unsorted are TRUE or FALSE", 1L)
    }
  }
  if (ncol(df) == 0L) {
    stop_veltra("the data frame has no columns: give one column per item, as veltra group reads",
                1L)
  }
  check_columns(df)
  name <- frame_name(substitute(df))
  settings <- list(method = method, threads = as.integer(threads), name = name,
                   carry = if (length(carry)) paste(carry, collapse = ",") else NULL,
                   strict = strict, unsorted = unsorted, rows = as.double(nrow(df)))
  run <- .Call(C_group_frame, g, df, settings)
  found <- as_frame(run$warnings)
  raise_warnings(found)
  if (nzchar(run$failure)) stop_veltra(run$failure, run$exit_code)
  out <- as_frame(run$output)
  rejected <- as_frame(run$rejected)
  if (inherits(df, "data.table")) {
    data.table::setDT(out)
    data.table::setDT(rejected)
  }
  attr(out, "rejected") <- rejected
  attr(out, "warnings") <- found
  out
}

# Columns are sent as text: characters, factors, numbers and logicals. Anything else (dates,
# times, lists, matrices) says how to give it.
check_columns <- function(df) {
  names <- names(df)
  for (i in seq_along(df)) {
    x <- df[[i]]
    plain <- is.null(oldClass(x)) || identical(oldClass(x), "AsIs")
    typed <- typeof(x) %in% c("character", "integer", "double", "logical")
    if (is.factor(x) || (plain && typed && is.null(dim(x)))) next
    kind <- if (!is.null(dim(x))) "a matrix" else paste(class(x), collapse = "/")
    stop_veltra(sprintf(paste0("column %s is %s, which is not sent as text: give it as ",
                               "character (for a date, format(x, \"%%Y%%m%%d\"))"),
                        encodeString(names[[i]], quote = "\""), kind), 1L)
  }
}

frame_name <- function(expr) {
  if (is.symbol(expr)) as.character(expr) else "data frame"
}

as_frame <- function(columns) {
  rows <- if (length(columns)) length(columns[[1L]]) else 0L
  structure(columns, class = "data.frame", row.names = .set_row_names(rows))
}

# The first warnings of a run as R warnings, with their lines and rows, then one that counts the
# rest.
raise_warnings <- function(found) {
  for (i in seq_len(min(nrow(found), shown_warnings))) {
    where <- if (found$Line[[i]] == 0) {
      ""
    } else if (is.na(found$Row[[i]])) {
      sprintf("line %.0f: ", found$Line[[i]])
    } else {
      sprintf("line %.0f (row %d): ", found$Line[[i]], found$Row[[i]])
    }
    file <- if (nzchar(found$File[[i]])) paste0(found$File[[i]], ": ") else ""
    warn_veltra(paste0(file, where, found$Message[[i]]))
  }
  if (nrow(found) > shown_warnings) {
    warn_veltra(sprintf("%d more warnings: attr(result, \"warnings\") holds them all",
                        nrow(found) - shown_warnings))
  }
}
