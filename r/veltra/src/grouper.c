/* Groupers as R external pointers: opened with veltra_open, closed by close_grouper or, when the
 * last reference goes, by the finalizer (also at the end of the session). A closed grouper keeps
 * a null address, so every later call is an R error and never reaches the library. */
#include <string.h>

#include "veltra_r.h"

static SEXP grouper_tag = NULL;

static SEXP tag(void) {
  if (grouper_tag == NULL) grouper_tag = Rf_install("veltra_grouper");
  return grouper_tag;
}

static void check_grouper(SEXP grouper) {
  if (TYPEOF(grouper) != EXTPTRSXP || R_ExternalPtrTag(grouper) != tag()) {
    veltra_stop("not a grouper: open one with grouper()", VELTRA_ERROR_ARGUMENT);
  }
}

VeltraLibrary* grouper_library(SEXP grouper) {
  check_grouper(grouper);
  return library_of(R_ExternalPtrProtected(grouper));
}

const veltra_grouper* open_grouper(SEXP grouper) {
  check_grouper(grouper);
  const veltra_grouper* g = R_ExternalPtrAddr(grouper);
  if (g == NULL) {
    veltra_stop("the grouper is closed (a grouper lasts until close_grouper() or the end of the "
                "session that opened it; open it again with grouper())",
                VELTRA_ERROR_HANDLE);
  }
  return g;
}

/* Closes the grouper if it is open; true when it was. Safe to call twice. */
static int close_pointer(SEXP grouper) {
  veltra_grouper* g = R_ExternalPtrAddr(grouper);
  if (g == NULL) return 0;
  R_ClearExternalPtr(grouper);
  SEXP library = R_ExternalPtrProtected(grouper);
  if (TYPEOF(library) == EXTPTRSXP && R_ExternalPtrAddr(library) != NULL) {
    ((VeltraLibrary*)R_ExternalPtrAddr(library))->close(g);
  }
  return 1;
}

static void finalize(SEXP grouper) { close_pointer(grouper); }

SEXP C_open(SEXP library, SEXP folder, SEXP key) {
  VeltraLibrary* loaded = library_of(library);
  if (!Rf_isString(folder) || XLENGTH(folder) != 1 || STRING_ELT(folder, 0) == NA_STRING) {
    veltra_stop("data_dir is the path of one folder", VELTRA_ERROR_ARGUMENT);
  }
  if (key != R_NilValue && TYPEOF(key) != RAWSXP) {
    veltra_stop("the key is text or a raw vector", VELTRA_ERROR_ARGUMENT);
  }
  const char* path = R_ExpandFileName(Rf_translateChar(STRING_ELT(folder, 0)));
  veltra_error error = {VELTRA_OK, ""};
  veltra_grouper* g;
  if (key == R_NilValue) {
    g = loaded->open(path, NULL, 0, &error);
  } else {
    static const char kNone = 0;
    const char* bytes = XLENGTH(key) > 0 ? (const char*)RAW(key) : &kNone;
    g = loaded->open(path, bytes, (size_t)XLENGTH(key), &error);
  }
  if (g == NULL) veltra_stop(error.message, error.code);
  SEXP grouper = PROTECT(R_MakeExternalPtr(g, tag(), library));
  R_RegisterCFinalizerEx(grouper, finalize, TRUE);
  UNPROTECT(1);
  return grouper;
}

SEXP C_close(SEXP grouper) {
  check_grouper(grouper);
  return Rf_ScalarLogical(close_pointer(grouper));
}

SEXP C_is_open(SEXP grouper) {
  check_grouper(grouper);
  return Rf_ScalarLogical(R_ExternalPtrAddr(grouper) != NULL);
}

/* The text of a request: a character string, in UTF-8. */
static const char* request_text(SEXP request) {
  if (!Rf_isString(request) || XLENGTH(request) != 1 || STRING_ELT(request, 0) == NA_STRING) {
    veltra_stop("the request is one JSON text, or a list", VELTRA_ERROR_ARGUMENT);
  }
  return Rf_translateCharUTF8(STRING_ELT(request, 0));
}

static SEXP text_of(const char* text, int64_t size) {
  return Rf_mkCharLenCE(text, (int)(size - 1), CE_UTF8);
}

static void check_size(VeltraLibrary* library, int64_t size) {
  if (size < 0) veltra_stop(library->status_text((int32_t)-size), (int)-size);
  if (size > INT32_MAX) veltra_stop("the document is longer than R's texts may be", VELTRA_ERROR_MEMORY);
}

SEXP C_process(SEXP grouper, SEXP request) {
  VeltraLibrary* library = grouper_library(grouper);
  const veltra_grouper* g = open_grouper(grouper);
  const char* text = request_text(request);
  const size_t len = strlen(text);
  size_t capacity = 16 * 1024;
  char* reply = R_alloc(capacity, 1);
  int64_t needed = library->process(g, text, len, reply, capacity);
  check_size(library, needed);
  if ((size_t)needed > capacity) {
    capacity = (size_t)needed;
    reply = R_alloc(capacity, 1);
    needed = library->process(g, text, len, reply, capacity);
    check_size(library, needed);
  }
  return Rf_ScalarString(text_of(reply, needed));
}

SEXP C_explain(SEXP grouper, SEXP request, SEXP max_events) {
  VeltraLibrary* library = grouper_library(grouper);
  const veltra_grouper* g = open_grouper(grouper);
  const char* text = request_text(request);
  const size_t len = strlen(text);
  const double most = Rf_asReal(max_events);
  if (!(most >= 0 && most <= 1e15)) {
    veltra_stop("max_events is a whole number, 0 or more", VELTRA_ERROR_ARGUMENT);
  }
  size_t reply_capacity = 16 * 1024;
  size_t trace_capacity = 256 * 1024;
  for (int round = 0;; ++round) {
    char* reply = R_alloc(reply_capacity, 1);
    char* trace = R_alloc(trace_capacity, 1);
    int64_t trace_size = 0;
    const int64_t reply_size = library->explain(g, text, len, reply, reply_capacity, trace,
                                                trace_capacity, (size_t)most, &trace_size);
    check_size(library, reply_size);
    check_size(library, trace_size);
    if ((size_t)reply_size <= reply_capacity && (size_t)trace_size <= trace_capacity) {
      SEXP out = PROTECT(Rf_allocVector(STRSXP, 2));
      SET_STRING_ELT(out, 0, text_of(reply, reply_size));
      SET_STRING_ELT(out, 1, text_of(trace, trace_size));
      UNPROTECT(1);
      return out;
    }
    if (round > 0) veltra_stop("the trace kept growing between two calls", VELTRA_ERROR_MEMORY);
    if ((size_t)reply_size > reply_capacity) reply_capacity = (size_t)reply_size;
    if ((size_t)trace_size > trace_capacity) trace_capacity = (size_t)trace_size;
  }
}

SEXP C_schema(SEXP grouper) {
  VeltraLibrary* library = grouper_library(grouper);
  const veltra_grouper* g = open_grouper(grouper);
  int64_t needed = library->schema(g, NULL, 0);
  check_size(library, needed);
  char* text = R_alloc((size_t)needed, 1);
  needed = library->schema(g, text, (size_t)needed);
  check_size(library, needed);
  return Rf_ScalarString(text_of(text, needed));
}
