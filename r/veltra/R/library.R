# Finding the plug-in, libveltra_1718.so: the `library` argument, else the VELTRA_LIBRARY
# environment variable, else the installed location (the library folder of the Veltra
# installation this package came with, then the system's library path). A library given by
# argument or environment is the only one tried, so a wrong path is an error and never a silent
# fall back to another copy. Each file is loaded once per session; groupers share it.

plugin_file <- "libveltra_1718.so"

# The library folder recorded when the package was installed with Veltra, if it was.
installed_folders <- function() {
  recorded <- system.file("library-folder", package = "veltra")
  if (!nzchar(recorded)) return(character())
  folder <- trimws(readLines(recorded, n = 1L, warn = FALSE))
  if (!nzchar(folder)) return(character())
  if (!grepl("^/", folder)) folder <- file.path(system.file(package = "veltra"), folder)
  normalizePath(folder, mustWork = FALSE)
}

as_plugin_path <- function(path) {
  path <- path.expand(path)
  if (dir.exists(path)) file.path(path, plugin_file) else path
}

find_library <- function(library = NULL) {
  if (!is.null(library)) {
    if (!is.character(library) || length(library) != 1L || is.na(library)) {
      stop_veltra("library is the path of libveltra_1718.so or of its folder", 1L)
    }
    places <- as_plugin_path(library)
    advice <- "check library ="
  } else if (nzchar(Sys.getenv("VELTRA_LIBRARY"))) {
    places <- as_plugin_path(Sys.getenv("VELTRA_LIBRARY"))
    advice <- "check VELTRA_LIBRARY"
  } else {
    places <- c(file.path(installed_folders(), plugin_file), plugin_file)
    advice <- "give library = or set VELTRA_LIBRARY to the path of libveltra_1718.so"
  }
  tried <- character()
  for (place in places) {
    system_path <- identical(place, plugin_file)
    shown <- if (system_path) "the system's library path" else place
    if (!system_path && !file.exists(place)) {
      tried <- c(tried, sprintf("%s (no such file)", shown))
      next
    }
    loaded <- .Call(C_load, if (system_path) place else normalizePath(place))
    if (!is.character(loaded)) return(loaded)
    tried <- c(tried, sprintf("%s (%s)", shown, loaded))
  }
  stop_veltra(sprintf("cannot load the Veltra library %s; tried %s; %s", plugin_file,
                      paste(tried, collapse = "; "), advice), 4L)
}
