/* The glue of the veltra R package over the two C interfaces of the Veltra library: the handle
 * interface of the plug-in (veltra/veltra.h) and the batch engine (veltra/batch.h). Both are
 * loaded at run time with dlopen, from the path the R code chose, and stay loaded for the life of
 * the session; the batch library is loaded beside the plug-in the first time a frame is grouped.
 *
 * Every failure reaches R as an error of class "veltra_error" raised by veltra_stop, which never
 * returns: callers hold no memory of their own when they call it (scratch memory lives in an
 * external pointer whose finalizer frees it, so an R error mid-way leaks nothing). Messages come
 * from the library and never hold the key. Used from R's main thread only.
 */
#ifndef VELTRA_R_H
#define VELTRA_R_H

#define R_NO_REMAP
#include <Rinternals.h>

#include "veltra/batch.h"

/* One loaded plug-in with its functions, and its batch library once that is loaded. */
typedef struct VeltraLibrary {
  char* path; /* the file the dynamic loader opened, as the batch library is given it */
  veltra_open_fn open;
  veltra_process_fn process;
  veltra_explain_fn explain;
  veltra_schema_fn schema;
  veltra_close_fn close;
  veltra_open_groupers_fn open_groupers;
  veltra_version_fn version;
  veltra_status_text_fn status_text;
  veltra_batch_plugin* batch;
  veltra_batch_group_fn batch_group;
  veltra_batch_free_fn batch_free;
  struct VeltraLibrary* next;
} VeltraLibrary;

/* Raises the R error of class "veltra_error" with `message` and the veltra_status `code`. */
void veltra_stop(const char* message, int code) __attribute__((noreturn));

/* The library behind an external pointer made by C_load (an R error for anything else). */
VeltraLibrary* library_of(SEXP library);
/* The batch library bound to `library`, loaded on first use (an R error when it cannot be). */
void require_batch(VeltraLibrary* library);

/* The library and the open grouper behind a grouper object; an R error when it is closed. */
VeltraLibrary* grouper_library(SEXP grouper);
const veltra_grouper* open_grouper(SEXP grouper);

/* CSV text as the batch writes it (RFC 4180), column by column: a list of character vectors
 * named after the header's cells. `rows`: the rows after the header, or -1 to count them. */
SEXP csv_columns(const char* text, size_t len, R_xlen_t rows);

/* The routines R calls (registered in init.c). */
SEXP C_load(SEXP path);
SEXP C_library_path(SEXP library);
SEXP C_library_version(SEXP library);
SEXP C_open_groupers(SEXP library);
SEXP C_open(SEXP library, SEXP folder, SEXP key);
SEXP C_close(SEXP grouper);
SEXP C_is_open(SEXP grouper);
SEXP C_process(SEXP grouper, SEXP request);
SEXP C_explain(SEXP grouper, SEXP request, SEXP max_events);
SEXP C_schema(SEXP grouper);
SEXP C_group_frame(SEXP grouper, SEXP frame, SEXP settings);

#endif
