/* Loading the plug-in and its batch library with dlopen, once per file for the session. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "veltra_r.h"

static VeltraLibrary* loaded = NULL;
static SEXP library_tag = NULL;

static const char* const kBatchFile = "libveltra_batch.so";

static SEXP tag(void) {
  if (library_tag == NULL) library_tag = Rf_install("veltra_library");
  return library_tag;
}

/* The real path of the file the loader opened for `symbol`, malloc'ed; null when unknown. */
static char* loaded_path(void* symbol) {
  Dl_info info;
  if (dladdr(symbol, &info) == 0 || info.dli_fname == NULL) return NULL;
  char* path = realpath(info.dli_fname, NULL);
  return path != NULL ? path : strdup(info.dli_fname);
}

static SEXP pointer_to(VeltraLibrary* library) {
  return R_MakeExternalPtr(library, tag(), R_NilValue);
}

static SEXP failure(const char* format, const char* a, const char* b) {
  char text[8400];
  snprintf(text, sizeof text, format, a, b);
  return Rf_mkString(text);
}

/* Loads the plug-in at `path` (a path, or a bare file name for the system's library path).
 * Returns the library as an external pointer, or a character string saying why it failed. */
SEXP C_load(SEXP path) {
  if (!Rf_isString(path) || XLENGTH(path) != 1 || STRING_ELT(path, 0) == NA_STRING) {
    veltra_stop("the library is one path", VELTRA_ERROR_ARGUMENT);
  }
  const char* file = R_ExpandFileName(Rf_translateChar(STRING_ELT(path, 0)));
  dlerror();
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    const char* why = dlerror();
    return Rf_mkString(why != NULL ? why : "cannot be loaded");
  }
  static const char* const kNames[] = {"veltra_open",   "veltra_process",       "veltra_explain",
                                       "veltra_schema", "veltra_close",         "veltra_open_groupers",
                                       "veltra_version", "veltra_status_text"};
  void* found[sizeof kNames / sizeof kNames[0]];
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    found[i] = dlsym(handle, kNames[i]);
    if (found[i] == NULL) {
      dlclose(handle);
      return failure("%s lacks %s: it is not the Veltra plug-in", file, kNames[i]);
    }
  }
  char* real = loaded_path(found[0]);
  if (real == NULL) {
    dlclose(handle);
    return failure("cannot tell which file was loaded for %s%s", file, "");
  }
  for (VeltraLibrary* known = loaded; known != NULL; known = known->next) {
    if (strcmp(known->path, real) == 0) {
      free(real);
      return pointer_to(known);
    }
  }
  VeltraLibrary* library = calloc(1, sizeof *library);
  if (library == NULL) {
    free(real);
    veltra_stop("not enough memory", VELTRA_ERROR_MEMORY);
  }
  library->path = real;
  library->open = (veltra_open_fn)found[0];
  library->process = (veltra_process_fn)found[1];
  library->explain = (veltra_explain_fn)found[2];
  library->schema = (veltra_schema_fn)found[3];
  library->close = (veltra_close_fn)found[4];
  library->open_groupers = (veltra_open_groupers_fn)found[5];
  library->version = (veltra_version_fn)found[6];
  library->status_text = (veltra_status_text_fn)found[7];
  library->next = loaded;
  loaded = library;
  return pointer_to(library);
}

VeltraLibrary* library_of(SEXP library) {
  if (TYPEOF(library) != EXTPTRSXP || R_ExternalPtrTag(library) != tag() ||
      R_ExternalPtrAddr(library) == NULL) {
    veltra_stop("not a Veltra library", VELTRA_ERROR_ARGUMENT);
  }
  return (VeltraLibrary*)R_ExternalPtrAddr(library);
}

void require_batch(VeltraLibrary* library) {
  if (library->batch != NULL) return;
  char message[2400];
  const char* slash = strrchr(library->path, '/');
  const int folder = slash != NULL ? (int)(slash - library->path) : 1;
  char path[PATH_MAX];
  snprintf(path, sizeof path, "%.*s/%s", folder, slash != NULL ? library->path : ".", kBatchFile);
  dlerror();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    const char* why = dlerror();
    snprintf(message, sizeof message,
             "cannot load the Veltra batch library %.900s (installed beside the plug-in %.900s): %.200s",
             path, library->path, why != NULL ? why : "unknown reason");
    veltra_stop(message, VELTRA_ERROR_FILE);
  }
  veltra_batch_load_fn load = (veltra_batch_load_fn)dlsym(handle, "veltra_batch_load");
  veltra_batch_group_fn group = (veltra_batch_group_fn)dlsym(handle, "veltra_batch_group");
  veltra_batch_free_fn release = (veltra_batch_free_fn)dlsym(handle, "veltra_batch_free");
  if (load == NULL || group == NULL || release == NULL) {
    snprintf(message, sizeof message, "%.1900s lacks the functions of veltra/batch.h", path);
    veltra_stop(message, VELTRA_ERROR_FILE);
  }
  veltra_error error = {VELTRA_OK, ""};
  veltra_batch_plugin* batch = load(library->path, &error);
  if (batch == NULL) veltra_stop(error.message, error.code);
  library->batch_group = group;
  library->batch_free = release;
  library->batch = batch;
}

/* The path of a library, or of the library a grouper belongs to. */
SEXP C_library_path(SEXP object) {
  const int is_grouper = TYPEOF(object) == EXTPTRSXP &&
                         R_ExternalPtrTag(object) == Rf_install("veltra_grouper");
  return Rf_mkString((is_grouper ? grouper_library(object) : library_of(object))->path);
}

SEXP C_library_version(SEXP library) { return Rf_mkString(library_of(library)->version()); }

SEXP C_open_groupers(SEXP library) {
  return Rf_ScalarReal((double)library_of(library)->open_groupers());
}
