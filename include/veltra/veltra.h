/* The handle interface of the Veltra grouper: any number of reference sets in one process.
 *
 * veltra_open prepares one folder of reference files with one key and returns a grouper; each
 * grouper groups requests with its own tables, so a host can hold this year's and last year's
 * reference data side by side. A grouper never changes after veltra_open; veltra_close ends it.
 * Requests, replies and the schema are the same JSON documents as those of CS_Process and
 * CS_GetSchema (docs/protocol.md describes them member by member); for the same reference data,
 * a grouper's replies are byte for byte those of the exports in veltra/plugin.h.
 *
 * Threads: no global state is shared between groupers. Every function may be called from any
 * thread; one grouper may be used by any number of threads at once. veltra_close must not
 * overlap another call on the same grouper, and the grouper must not be used after it.
 *
 * Buffers: veltra_process, veltra_schema and veltra_table_counts write a NUL-terminated
 * document into the caller's buffer and return the size the whole document needs, its NUL
 * included, for any capacity (0 and a null buffer too). A result not above the capacity means
 * the buffer holds the whole document; a larger result means it holds the first capacity - 1
 * bytes and a NUL (nothing when the capacity is 0 or the buffer is null), and a second call
 * with a buffer of result bytes gets it all. A negative result is minus a veltra_status: the
 * buffer is then left untouched, except after -VELTRA_ERROR_MEMORY, when it may hold part of a
 * document. The library keeps no pointer into any buffer after it returns.
 *
 * Texts: every text the library returns (veltra_version, veltra_status_text) is a constant with
 * static lifetime; the host never frees it. Error messages are written into the caller's
 * veltra_error. No message ever contains the key.
 */
#ifndef VELTRA_VELTRA_H
#define VELTRA_VELTRA_H

#include "veltra/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One prepared reference set. Opaque: only pointers returned by veltra_open are valid. */
typedef struct veltra_grouper veltra_grouper;

typedef enum veltra_status {
  VELTRA_OK = 0,
  /* A required pointer is null, or the options are too small or set members this library does
   * not know. */
  VELTRA_ERROR_ARGUMENT = 1,
  /* Not an open grouper: null, already closed, or never returned by veltra_open. */
  VELTRA_ERROR_HANDLE = 2,
  /* The reference folder does not exist or is not a folder. */
  VELTRA_ERROR_FOLDER = 3,
  /* A reference file is missing or cannot be read. */
  VELTRA_ERROR_FILE = 4,
  /* The key is empty, or no reference file deciphers to text with it (the key is wrong). */
  VELTRA_ERROR_KEY = 5,
  /* A file deciphers to something other than text: it is not a reference file enciphered with
   * this key. */
  VELTRA_ERROR_NOT_REFERENCE = 6,
  /* The tables do not fit together: a row names a list or rule set that does not exist, or
   * holds a number that is not a whole number. */
  VELTRA_ERROR_REFERENCE_DATA = 7,
  /* The tables loaded but a grouping method could not be initialised from them. */
  VELTRA_ERROR_METHOD = 8,
  /* Not enough memory. */
  VELTRA_ERROR_MEMORY = 9,
  /* SHA256SUMS, required by the options, is missing, does not list a reference file, or a file
   * differs from its SHA-256 there. */
  VELTRA_ERROR_CHECKSUM = 10,
  /* A reference file was not read to its end (see veltra_warnings) and the options refuse that. */
  VELTRA_ERROR_INCOMPLETE = 11,
  /* The request is longer than the grouper's limit (veltra_open_options.max_request_bytes). */
  VELTRA_ERROR_TOO_LARGE = 12
} veltra_status;

/* Why veltra_open failed. Owned by the caller; the library only writes it. */
typedef struct veltra_error {
  int32_t code;       /* a veltra_status; VELTRA_OK after a success */
  char message[1024]; /* one line naming the file, line and item where known; "" after a
                         success; cut at 1023 bytes when longer; never the key */
} veltra_error;

/* Options of veltra_open_ex. Set size to sizeof(veltra_open_options) (VELTRA_OPEN_OPTIONS_INIT
 * does): later versions of the library add members at the end, and a library older than the
 * header refuses a structure whose members it does not know unless they are all zero. */
typedef struct veltra_open_options {
  size_t size;
  /* The key that deciphers the reference files, key_len bytes of any value. Null: the key
   * setting of the process (the key file that the environment variable
   * VELTRA_REFERENCE_DATA_KEY_FILE names, else the variable VELTRA_REFERENCE_DATA_KEY, else the
   * shipped key), read at this call. The library copies what it needs, keeps it out of core
   * dumps while it works, and keeps no copy after it. */
  const char* key;
  size_t key_len;
  /* Non-zero: a reference set whose files were not all read to their end (any
   * warning of veltra_warnings) is not opened: VELTRA_ERROR_INCOMPLETE, the first warnings in
   * the message. */
  int32_t refuse_warnings;
  /* Non-zero: the folder must hold SHA256SUMS (as `sha256sum -c` reads it) listing
   * each of the seven files, and every file it lists must have its SHA-256 there; the files are
   * hashed as they are loaded. Else VELTRA_ERROR_CHECKSUM, naming each file that differs. */
  int32_t require_checksums;
  /* The longest request veltra_process groups, in bytes; 0: 256 MiB. */
  uint64_t max_request_bytes;
} veltra_open_options;

#define VELTRA_OPEN_OPTIONS_INIT \
  { sizeof(veltra_open_options), NULL, 0, 0, 0, 0 }

/* Opens the reference set in `folder` (the seven *.csv.enc files; a missing trailing separator is
 * added) with the key of `key_len` bytes, or the key setting when `key` is null. Returns the
 * grouper, or null when anything failed: then `err` (when not null) holds the reason. Succeeds
 * only when all seven files loaded and all seven grouping methods initialised. Files that were
 * not read to their end do not stop it (veltra_warnings tells them) unless the options say so. */
VELTRA_EXPORT veltra_grouper* veltra_open(const char* folder, const char* key, size_t key_len,
                                          veltra_error* err);

/* veltra_open with options; null options are the defaults. */
VELTRA_EXPORT veltra_grouper* veltra_open_ex(const char* folder, const veltra_open_options* options,
                                             veltra_error* err);

/* Groups one request document of `len` bytes (it need not end with a NUL; a NUL byte ends it
 * early, as it ends a C string). A null request with `len` 0 is the empty text, which gets the
 * reply "{}" as any malformed request does (so does text that is not UTF-8). Returns the size the
 * reply needs (see Buffers), or -VELTRA_ERROR_HANDLE, -VELTRA_ERROR_ARGUMENT (a null request with
 * a non-zero length), -VELTRA_ERROR_TOO_LARGE (`len` over the grouper's request limit) or
 * -VELTRA_ERROR_MEMORY. Memory while it groups: about 5 bytes per request byte for long texts, up
 * to about 40 for requests made of many short codes. The grouper keeps the records of requests
 * up to 1 MiB for later ones: no more than requests ran at once, and 64 at most (some hundred
 * kilobytes each, a few megabytes at most), freed when the grouper is closed. */
VELTRA_EXPORT int64_t veltra_process(const veltra_grouper* g, const char* request, size_t len,
                                     char* reply, size_t capacity);

/* Groups one request as veltra_process does (the reply is byte for byte the same) and also writes
 * the trace of that grouping into `trace`: a JSON document naming every step that decided the
 * reply, with the reference entries (file and line) it used and the values it saw
 * (docs/protocol.md, "The trace document"). At most `max_events` events are kept (0: 200000);
 * past that the trace ends with a "Truncated" event and says "Truncated":true. Returns what
 * veltra_process returns for the reply; when `trace_size` is not null it receives the size the
 * trace needs (see Buffers), or the same negative result. Both buffers follow the Buffers rule;
 * a second call with larger buffers groups the request again and gives the same documents. */
VELTRA_EXPORT int64_t veltra_explain(const veltra_grouper* g, const char* request, size_t len,
                                     char* reply, size_t reply_capacity, char* trace,
                                     size_t trace_capacity, size_t max_events, int64_t* trace_size);

/* Writes the schema document of the grouper's seven methods; result as veltra_process. */
VELTRA_EXPORT int64_t veltra_schema(const veltra_grouper* g, char* buffer, size_t capacity);

/* Writes how many entries each reference table holds:
 *   {"Tables":[{"File":"ValidationLists.csv.enc","Entries":{"lists":30,"codes":1347}},...]}
 * one object per file in loading order, each count named as a person reads it. Result as
 * veltra_process. */
VELTRA_EXPORT int64_t veltra_table_counts(const veltra_grouper* g, char* buffer, size_t capacity);

/* Writes where the reference files were not read to their end, one text per finding, each
 * naming the file and the line:
 *   {"Warnings":["Lists.csv.enc line 1203: reading stopped before the end of the text: ..."]}
 * ("Warnings":[] when every file was read whole). Reading stops at the first row of another field
 * count (a blank line, a row with a column too many, a row cut short); the findings are that,
 * text that does not end with a line feed, a file that is not a whole number of 8-byte blocks,
 * and control bytes in the rows. Result as veltra_process. */
VELTRA_EXPORT int64_t veltra_warnings(const veltra_grouper* g, char* buffer, size_t capacity);

/* Ends a grouper and frees its tables. Null is accepted and does nothing (VELTRA_OK); a grouper
 * already closed, or a pointer never returned by veltra_open, gives VELTRA_ERROR_HANDLE. The
 * library keeps a few bytes for every grouper ever opened, so that a closed one stays
 * recognisable for the life of the process. */
VELTRA_EXPORT veltra_status veltra_close(veltra_grouper* g);

/* How many groupers are open (opened and not yet closed) in this process. */
VELTRA_EXPORT size_t veltra_open_groupers(void);

/* The version of this library, for example "1.3.0": the release, not the plug-in's interface
 * versions of CS_VersionMjr and CS_VersionMnr. */
VELTRA_EXPORT const char* veltra_version(void);

/* A short constant description of a status, for example "not an open grouper"; "unknown
 * status" for a value that is none of the above. */
VELTRA_EXPORT const char* veltra_status_text(int32_t status);

/* The functions above as a host resolves them with dlsym or GetProcAddress. */
typedef veltra_grouper* (*veltra_open_fn)(const char* folder, const char* key, size_t key_len,
                                          veltra_error* err);
typedef veltra_grouper* (*veltra_open_ex_fn)(const char* folder, const veltra_open_options* options,
                                             veltra_error* err);
typedef int64_t (*veltra_process_fn)(const veltra_grouper* g, const char* request, size_t len,
                                     char* reply, size_t capacity);
typedef int64_t (*veltra_explain_fn)(const veltra_grouper* g, const char* request, size_t len,
                                     char* reply, size_t reply_capacity, char* trace,
                                     size_t trace_capacity, size_t max_events, int64_t* trace_size);
typedef int64_t (*veltra_schema_fn)(const veltra_grouper* g, char* buffer, size_t capacity);
typedef int64_t (*veltra_table_counts_fn)(const veltra_grouper* g, char* buffer, size_t capacity);
typedef int64_t (*veltra_warnings_fn)(const veltra_grouper* g, char* buffer, size_t capacity);
typedef veltra_status (*veltra_close_fn)(veltra_grouper* g);
typedef size_t (*veltra_open_groupers_fn)(void);
typedef const char* (*veltra_version_fn)(void);
typedef const char* (*veltra_status_text_fn)(int32_t status);

#ifdef __cplusplus
}
#endif

#endif /* VELTRA_VELTRA_H */
