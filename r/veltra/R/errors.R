# Errors of the package: one condition class, "veltra_error", carrying the library's message and
# its veltra_status as `code`. Raised without the call, so that no argument (a key above all) is
# ever shown with the message.

stop_veltra <- function(message, code = 1L) {
  stop(structure(class = c("veltra_error", "error", "condition"),
                 list(message = message, call = NULL, code = as.integer(code))))
}

warn_veltra <- function(message) {
  warning(structure(class = c("veltra_warning", "warning", "condition"),
                    list(message = message, call = NULL)))
}
