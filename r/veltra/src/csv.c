/* Reading the CSV texts the batch writes (RFC 4180: cells quoted when they hold a comma, a quote,
 * a CR or an LF, "" for a quote, rows ending with LF) into R character vectors. */
#include <string.h>
#include <stdio.h>

#include "veltra_r.h"
#include "veltra_csv.h"

void csv_start(CsvCursor* cursor, const char* text, size_t len) {
  cursor->at = text;
  cursor->end = text + len;
}

int csv_more(const CsvCursor* cursor) { return cursor->at < cursor->end; }

/* Reads one cell; returns 1 when it ended its row. Doubled quotes are undone in memory from
 * R_alloc, which R frees when the call returns. */
int csv_cell(CsvCursor* cursor, CsvCell* cell) {
  const char* at = cursor->at;
  const char* end = cursor->end;
  if (at < end && *at == '"') {
    const char* start = ++at;
    int doubled = 0;
    while (at < end) {
      if (*at == '"') {
        if (at + 1 < end && at[1] == '"') {
          doubled = 1;
          at += 2;
          continue;
        }
        break;
      }
      ++at;
    }
    cell->data = start;
    cell->len = (size_t)(at - start);
    if (doubled) {
      char* plain = R_alloc(cell->len, 1);
      size_t n = 0;
      for (const char* c = start; c < at; ++c) {
        plain[n++] = *c;
        if (*c == '"') ++c;
      }
      cell->data = plain;
      cell->len = n;
    }
    if (at < end) ++at; /* the closing quote */
  } else {
    const char* start = at;
    while (at < end && *at != ',' && *at != '\n') ++at;
    cell->data = start;
    cell->len = (size_t)(at - start);
    if (cell->len > 0 && at < end && *at == '\n' && at[-1] == '\r') --cell->len;
  }
  if (at < end && *at == ',') {
    cursor->at = at + 1;
    return 0;
  }
  if (at < end && *at == '\r') ++at;
  cursor->at = at < end ? at + 1 : at;
  return 1;
}

SEXP csv_text(const CsvCell* cell) {
  if (cell->len > INT32_MAX) veltra_stop("a cell is longer than R's texts may be", VELTRA_ERROR_MEMORY);
  return Rf_mkCharLenCE(cell->data, (int)cell->len, CE_UTF8);
}

/* The rows of the text, its header not counted. */
static R_xlen_t count_rows(const char* text, size_t len) {
  CsvCursor cursor;
  CsvCell cell;
  R_xlen_t rows = 0;
  for (csv_start(&cursor, text, len); csv_more(&cursor); ++rows) {
    while (!csv_cell(&cursor, &cell)) {
    }
  }
  return rows > 0 ? rows - 1 : 0;
}

/* The texts of one column met so far, by a hash of their bytes: most columns of the output hold
 * few distinct values (codes, flags, counts), and a text found here is not made again. */
enum { kCacheSlots = 1024 };

typedef struct TextCache {
  uint64_t hash[kCacheSlots];
  SEXP text[kCacheSlots];
} TextCache;

static uint64_t hash_of(const char* data, size_t len) {
  uint64_t hash = 1469598103934665603u ^ len;
  for (size_t i = 0; i < len; ++i) hash = (hash ^ (unsigned char)data[i]) * 1099511628211u;
  return hash;
}

static SEXP cached_text(TextCache* cache, const CsvCell* cell) {
  const uint64_t hash = hash_of(cell->data, cell->len);
  const size_t slot = (size_t)(hash ^ (hash >> 29)) & (kCacheSlots - 1);
  SEXP text = cache->text[slot];
  if (text != NULL && cache->hash[slot] == hash && (size_t)LENGTH(text) == cell->len &&
      memcmp(CHAR(text), cell->data, cell->len) == 0) {
    return text;
  }
  text = csv_text(cell);
  cache->hash[slot] = hash;
  cache->text[slot] = text;
  return text;
}

SEXP csv_columns(const char* text, size_t len, R_xlen_t rows) {
  if (rows < 0) rows = count_rows(text, len);
  CsvCursor cursor;
  CsvCell cell;
  csv_start(&cursor, text, len);
  R_xlen_t columns = 0;
  for (CsvCursor header = cursor; csv_more(&header);) {
    ++columns;
    if (csv_cell(&header, &cell)) break;
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, columns));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, columns));
  for (R_xlen_t c = 0; c < columns; ++c) {
    csv_cell(&cursor, &cell);
    SET_STRING_ELT(names, c, csv_text(&cell));
    SET_VECTOR_ELT(out, c, Rf_allocVector(STRSXP, rows));
  }
  /* Every text of the cache is also in its column, which keeps it. */
  TextCache* caches = (TextCache*)R_alloc((size_t)columns + 1, sizeof(TextCache));
  memset(caches, 0, ((size_t)columns + 1) * sizeof(TextCache));
  SEXP* vectors = (SEXP*)R_alloc((size_t)columns + 1, sizeof(SEXP));
  for (R_xlen_t c = 0; c < columns; ++c) vectors[c] = VECTOR_ELT(out, c);
  for (R_xlen_t r = 0; r < rows; ++r) {
    if (!csv_more(&cursor)) veltra_stop("the batch wrote fewer rows than it counted", 1);
    R_xlen_t c = 0;
    for (int ended = 0; !ended; ++c) {
      ended = csv_cell(&cursor, &cell);
      if (c < columns) SET_STRING_ELT(vectors[c], r, cached_text(&caches[c], &cell));
    }
    if (c != columns) veltra_stop("the batch wrote a row of another width than its header", 1);
  }
  if (csv_more(&cursor)) veltra_stop("the batch wrote more rows than it counted", 1);
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(2);
  return out;
}
