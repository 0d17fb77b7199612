/* A reader of the CSV texts the batch writes, cell by cell, for the package's C code. */
#ifndef VELTRA_CSV_H
#define VELTRA_CSV_H

#include <stddef.h>

#define R_NO_REMAP
#include <Rinternals.h>

typedef struct CsvCursor {
  const char* at;
  const char* end;
} CsvCursor;

/* One cell's text, its quotes undone; valid until the routine that read it returns. */
typedef struct CsvCell {
  const char* data;
  size_t len;
} CsvCell;

void csv_start(CsvCursor* cursor, const char* text, size_t len);
int csv_more(const CsvCursor* cursor);
/* Reads the next cell; returns 1 when it was the last of its row. */
int csv_cell(CsvCursor* cursor, CsvCell* cell);
/* The cell as an R text (UTF-8). */
SEXP csv_text(const CsvCell* cell);

#endif
