# Groupers: one prepared reference set each, behind an external pointer of the handle interface
# (veltra_open). Several may be open at once; each is closed by close_grouper() or, once nothing
# refers to it any more, by the garbage collector (and at the end of the session).

grouper <- function(data_dir, key = NULL, library = NULL) {
  if (!is.character(data_dir) || length(data_dir) != 1L || is.na(data_dir)) {
    stop_veltra("data_dir is the path of one folder", 1L)
  }
  if (is.character(key)) {
    if (length(key) != 1L || is.na(key)) stop_veltra("the key is one text or a raw vector", 1L)
    key <- charToRaw(enc2utf8(key))
  } else if (!is.null(key) && !is.raw(key)) {
    stop_veltra("the key is one text or a raw vector", 1L)
  }
  loaded <- find_library(library)
  g <- .Call(C_open, loaded, data_dir, key)
  attr(g, "data_dir") <- data_dir
  class(g) <- "veltra_grouper"
  g
}

close_grouper <- function(g) {
  check_grouper(g)
  invisible(.Call(C_close, g))
}

format.veltra_grouper <- function(x, ...) {
  state <- if (.Call(C_is_open, x)) "open" else "closed"
  sprintf("<veltra grouper %s (%s)>", encodeString(attr(x, "data_dir"), quote = "\""), state)
}

print.veltra_grouper <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

check_grouper <- function(g) {
  if (!inherits(g, "veltra_grouper")) stop_veltra("not a grouper: open one with grouper()", 1L)
}

# How many groupers the plug-in has open in this session (veltra_open_groupers).
open_groupers <- function(library = NULL) {
  .Call(C_open_groupers, find_library(library))
}

# The release of the plug-in, for example "1.3.0".
library_version <- function(library = NULL) {
  .Call(C_library_version, find_library(library))
}

# The path of the plug-in a grouper belongs to.
library_path <- function(g) {
  check_grouper(g)
  .Call(C_library_path, g)
}
