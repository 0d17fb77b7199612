/* The batch engine of Veltra as a C library (libveltra_batch): groups activity CSV held in memory
 * exactly as `veltra group` groups files (the same column rules, spells, limits, warnings and
 * output, byte for byte), and cuts a large file into pieces that can be grouped apart, on several
 * machines, without cutting a spell. The Python and R packages call it, so that the conventions of
 * the columns live in one place.
 *
 * The plug-in: the engine groups through the plug-in's exports, as every host does. The host
 * loads the plug-in (libveltra_1718.so) itself, opens a grouper with veltra_open, and passes the
 * path of that same file to veltra_batch_load: the dynamic loader hands back the object the host
 * has already loaded, so the grouper belongs to it. A grouper of another copy of the plug-in is
 * refused as not open.
 *
 * Texts in: pointer and length; no NUL is needed and none ends a text early. The library keeps
 * no pointer into them after it returns. Results: allocated by the library and owned by the host,
 * which frees each exactly once with veltra_batch_free or veltra_batch_scan_free; every text of a
 * result is also NUL-terminated (the NUL not counted in its length). Status: every function that
 * can fail returns a veltra_status (veltra/veltra.h); a run of grouping that fails for a reason
 * of the data (an unknown method, an empty input, headers that differ) is VELTRA_OK with the
 * result's exit code and failure saying why, as the command would.
 *
 * Threads: every function may be called from any thread, several at once, also with the same
 * plug-in and grouper; a run uses threads of its own (options.threads) and has ended when it
 * returns. The key of the reference data never passes through this library.
 */
#ifndef VELTRA_BATCH_H
#define VELTRA_BATCH_H

#include "veltra/veltra.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The plug-in as this library reaches it. Opaque; from veltra_batch_load. */
typedef struct veltra_batch_plugin veltra_batch_plugin;

/* One input text: a header row, then rows (a whole file, or a piece cut from one). */
typedef struct veltra_batch_input {
  /* What messages and the "File" column of the errors call it; null: "input 1", "input 2"... */
  const char* name;
  const char* text;
  size_t len;
  /* For a piece of a longer file: the lines of that file between its header and the piece's
   * first row, so that lines are numbered as in the whole file. 0 for a whole file. */
  uint64_t lines_before;
} veltra_batch_input;

/* Options of a run, as the options of `veltra group`. Set size to sizeof(veltra_batch_options)
 * (VELTRA_BATCH_OPTIONS_INIT does); zero members are the command's defaults. Later versions add
 * members at the end. */
typedef struct veltra_batch_options {
  size_t size;
  const char* method;       /* required: "APC", "NAC", ... */
  int32_t threads;          /* grouping threads; 0: one per core */
  char separator;           /* 0: found in each header; else ',' ';' '\t' or '|' */
  const char* carry;        /* --carry: column names separated by commas, or null */
  int32_t strict;           /* --strict: a warning about the header refuses the run (exit code 2) */
  int32_t unsorted;         /* --unsorted: rows of one spell need not be adjacent */
  uint64_t unsorted_memory; /* --unsorted-memory in bytes; 0: 2 GiB */
  uint64_t max_spell_rows;  /* --max-spell-rows; 0: 10000 */
  int32_t errors;           /* write the errors CSV (--errors) into the result */
  int32_t file_column;      /* the errors CSV has its "File" column even for one input */
  /* Without a SpellId column every row is a spell, numbered from 1: a piece cut from a longer
   * file numbers its spells after the spells_before of the pieces before it. */
  uint64_t spells_before;
} veltra_batch_options;

#define VELTRA_BATCH_OPTIONS_INIT \
  { sizeof(veltra_batch_options), NULL, 0, 0, NULL, 0, 0, 0, 0, 0, 0, 0 }

/* What a run wrote. Every pointer is valid (an empty text when there is nothing) until
 * veltra_batch_free. */
typedef struct veltra_batch_result {
  /* As the command's exit code: 0 every row grouped; 1 rows rejected, or the run failed;
   * 2 refused (strict). */
  int32_t exit_code;
  const char* failure; /* why the run failed or was refused; "" when it did not */
  const char* output;  /* the output CSV, header first ("" when the run failed before it) */
  size_t output_len;
  const char* errors; /* the errors CSV when options.errors was set, else "" */
  size_t errors_len;
  /* The warnings, as the command prints them: a CSV with the header File,Line,LastLine,Message
   * and one row per warning (Line 0: about the run as a whole; a rejected row is one of them). */
  const char* warnings;
  size_t warnings_len;
  uint64_t rows_read;
  uint64_t rows_written;
  uint64_t rows_rejected;
  uint64_t spells_grouped;
  uint64_t episodes_grouped;
} veltra_batch_result;

/* Reaches the plug-in at `plugin_path` (the file the host loaded). Null on failure, with `err`
 * (when not null) saying why: VELTRA_ERROR_ARGUMENT for a null path, VELTRA_ERROR_FILE when it
 * cannot be loaded or lacks an export. The plug-in stays loaded for the life of the process. */
VELTRA_EXPORT veltra_batch_plugin* veltra_batch_load(const char* plugin_path, veltra_error* err);

/* Ends what veltra_batch_load gave; null does nothing. No run may be under way with it. */
VELTRA_EXPORT void veltra_batch_release(veltra_batch_plugin* plugin);

/* Groups `count` inputs (at least one), read in order as one stream as the command reads several
 * files, with the grouper `g` of the loaded plug-in. On VELTRA_OK, *result holds what the run
 * wrote; otherwise *result is null: VELTRA_ERROR_ARGUMENT (a null pointer, no input, no method,
 * options of a wrong size, a text null with a length), VELTRA_ERROR_HANDLE (g is not an open
 * grouper of this plug-in), VELTRA_ERROR_MEMORY. */
VELTRA_EXPORT veltra_status veltra_batch_group(const veltra_batch_plugin* plugin,
                                               const veltra_grouper* g,
                                               const veltra_batch_input* inputs, size_t count,
                                               const veltra_batch_options* options,
                                               veltra_batch_result** result);

VELTRA_EXPORT void veltra_batch_free(veltra_batch_result* result);

/* Options of veltra_batch_scan_text. */
typedef struct veltra_batch_scan_options {
  size_t size; /* sizeof(veltra_batch_scan_options) */
  /* The file's header row; null: the text begins with the header (the start of a file). */
  const char* header;
  size_t header_len;
  char separator;   /* 0: found in the header */
  int32_t mid_line; /* the text may begin inside a line: up to its first line feed is skipped */
  int32_t at_end;   /* the text ends where the file ends (else its last row may be cut short) */
} veltra_batch_scan_options;

#define VELTRA_BATCH_SCAN_OPTIONS_INIT \
  { sizeof(veltra_batch_scan_options), NULL, 0, 0, 0, 0 }

/* What a piece of a file holds, read with the batch's own reader. Offsets count bytes from the
 * start of the text. */
typedef struct veltra_batch_scan {
  size_t header_size; /* when the text begins with the header: where it ends; else 0 */
  size_t start;       /* where the piece's rows begin: after the header or the skipped part */
  /* The first place after the piece's first row where a spell starts: between two whole rows
   * of the header's width whose SpellIds differ (or are blank, or without a SpellId column).
   * Cutting there leaves every spell whole on one side. -1: none in the text. */
  int64_t cut;
  uint64_t lines; /* line feeds from start to the end of the text */
  uint64_t rows;  /* whole rows of the header's width (what the batch groups, or checks) */
  /* Each distinct non-blank SpellId of the piece, as a 64-bit hash (the same text gives the same
   * hash everywhere), with the line of its first row (the line at `start` is 1). */
  size_t spell_count;
  const uint64_t* spell_hashes;
  const uint64_t* spell_lines;
} veltra_batch_scan;

/* Reads `len` bytes of CSV text as the batch would. VELTRA_OK with *scan set, or
 * VELTRA_ERROR_ARGUMENT (null pointers, options of a wrong size, an empty header) or
 * VELTRA_ERROR_MEMORY, *scan null. */
VELTRA_EXPORT veltra_status veltra_batch_scan_text(const char* text, size_t len,
                                                   const veltra_batch_scan_options* options,
                                                   veltra_batch_scan** scan);

VELTRA_EXPORT void veltra_batch_scan_free(veltra_batch_scan* scan);

typedef veltra_batch_plugin* (*veltra_batch_load_fn)(const char* plugin_path, veltra_error* err);
typedef void (*veltra_batch_release_fn)(veltra_batch_plugin* plugin);
typedef veltra_status (*veltra_batch_group_fn)(const veltra_batch_plugin* plugin,
                                               const veltra_grouper* g,
                                               const veltra_batch_input* inputs, size_t count,
                                               const veltra_batch_options* options,
                                               veltra_batch_result** result);
typedef void (*veltra_batch_free_fn)(veltra_batch_result* result);
typedef veltra_status (*veltra_batch_scan_text_fn)(const char* text, size_t len,
                                                   const veltra_batch_scan_options* options,
                                                   veltra_batch_scan** scan);
typedef void (*veltra_batch_scan_free_fn)(veltra_batch_scan* scan);

#ifdef __cplusplus
}
#endif

#endif /* VELTRA_BATCH_H */
