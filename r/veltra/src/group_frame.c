/* group_frame: a data frame written as the CSV text `veltra group` reads, grouped by the batch
 * engine (veltra_batch_group) with one of the session's groupers, and what the run wrote read
 * back into R vectors. Cells are sent as text: characters as they are (in UTF-8), factors as
 * their levels, whole numbers without a decimal point, other numbers with 15 significant digits,
 * logicals as TRUE and FALSE, and NA as a blank cell. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "veltra_csv.h"
#include "veltra_r.h"

/* Memory of one run, freed by its finalizer if an R error cuts the run short. */
typedef struct Scratch {
  char* text;
  size_t len;
  size_t capacity;
  uint64_t* row_lines; /* the line of the CSV text on which each row of the frame starts */
  VeltraLibrary* library;
  veltra_batch_result* result;
} Scratch;

static void free_scratch(Scratch* scratch) {
  free(scratch->text);
  free(scratch->row_lines);
  if (scratch->result != NULL) scratch->library->batch_free(scratch->result);
  memset(scratch, 0, sizeof *scratch);
}

static void finalize(SEXP holder) {
  Scratch* scratch = R_ExternalPtrAddr(holder);
  if (scratch == NULL) return;
  free_scratch(scratch);
  free(scratch);
  R_ClearExternalPtr(holder);
}

static void reserve(Scratch* scratch, size_t more) {
  if (scratch->capacity - scratch->len >= more) return;
  size_t capacity = scratch->capacity > 0 ? scratch->capacity : 1 << 16;
  while (capacity - scratch->len < more) capacity *= 2;
  char* grown = realloc(scratch->text, capacity);
  if (grown == NULL) veltra_stop("not enough memory for the text of the data frame", VELTRA_ERROR_MEMORY);
  scratch->text = grown;
  scratch->capacity = capacity;
}

/* Appends one cell; returns the line feeds it holds. */
static uint64_t put_text(Scratch* scratch, const char* text, size_t len) {
  const size_t plain = strcspn(text, ",\"\r\n");
  if (plain >= len) {
    reserve(scratch, len + 1);
    memcpy(scratch->text + scratch->len, text, len);
    scratch->len += len;
    return 0;
  }
  uint64_t lines = 0;
  reserve(scratch, 2 * len + 3);
  char* out = scratch->text + scratch->len;
  *out++ = '"';
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '"') *out++ = '"';
    if (text[i] == '\n') ++lines;
    *out++ = text[i];
  }
  *out++ = '"';
  scratch->len = (size_t)(out - scratch->text);
  return lines;
}

static void put_raw(Scratch* scratch, const char* text, size_t len) {
  reserve(scratch, len + 1);
  memcpy(scratch->text + scratch->len, text, len);
  scratch->len += len;
}

static void put_whole(Scratch* scratch, long long value) {
  char digits[24];
  put_raw(scratch, digits, (size_t)snprintf(digits, sizeof digits, "%lld", value));
}

static void put_number(Scratch* scratch, double value) {
  if (isnan(value)) return;
  if (isinf(value)) {
    put_raw(scratch, value > 0 ? "Inf" : "-Inf", value > 0 ? 3 : 4);
  } else if (value == floor(value) && fabs(value) < 1e15) {
    put_whole(scratch, (long long)value);
  } else {
    char digits[32];
    put_raw(scratch, digits, (size_t)snprintf(digits, sizeof digits, "%.15g", value));
  }
}

static uint64_t put_string(Scratch* scratch, SEXP value) {
  if (value == NA_STRING) return 0;
  if (Rf_getCharCE(value) == CE_LATIN1) {
    const void* top = vmaxget();
    const char* text = Rf_translateCharUTF8(value);
    const uint64_t lines = put_text(scratch, text, strlen(text));
    vmaxset(top);
    return lines;
  }
  return put_text(scratch, CHAR(value), (size_t)LENGTH(value));
}

/* One column as the writer reads it. */
typedef struct Column {
  SEXPTYPE type;
  const SEXP* texts;  /* characters, or the levels of a factor */
  R_xlen_t levels;    /* of a factor; 0 for anything else */
  const int* whole;   /* integers, factor codes and logicals */
  const double* real; /* numbers */
} Column;

static Column column_of(SEXP column) {
  Column out = {TYPEOF(column), NULL, 0, NULL, NULL};
  switch (out.type) {
    case STRSXP:
      out.texts = STRING_PTR_RO(column);
      break;
    case INTSXP:
      out.whole = INTEGER_RO(column);
      if (Rf_isFactor(column)) {
        SEXP levels = Rf_getAttrib(column, R_LevelsSymbol);
        if (TYPEOF(levels) != STRSXP) veltra_stop("a factor without levels", VELTRA_ERROR_ARGUMENT);
        out.texts = STRING_PTR_RO(levels);
        out.levels = XLENGTH(levels);
      }
      break;
    case LGLSXP:
      out.whole = LOGICAL_RO(column);
      break;
    case REALSXP:
      out.real = REAL_RO(column);
      break;
    default:
      veltra_stop("a column is not of a type that can be sent as text", VELTRA_ERROR_ARGUMENT);
  }
  return out;
}

/* Appends the cell of `column` in row `row`; returns the line feeds it holds. */
static uint64_t put_cell(Scratch* scratch, const Column* column, R_xlen_t row) {
  switch (column->type) {
    case STRSXP:
      return put_string(scratch, column->texts[row]);
    case INTSXP: {
      const int value = column->whole[row];
      if (value == NA_INTEGER) return 0;
      if (column->texts != NULL) {
        return value >= 1 && value <= column->levels ? put_string(scratch, column->texts[value - 1])
                                                     : 0;
      }
      put_whole(scratch, value);
      return 0;
    }
    case LGLSXP: {
      const int value = column->whole[row];
      if (value != NA_LOGICAL) put_raw(scratch, value ? "TRUE" : "FALSE", value ? 4 : 5);
      return 0;
    }
    default:
      put_number(scratch, column->real[row]);
      return 0;
  }
}

/* The frame as CSV text, with the line on which each of its rows starts. */
static void write_frame(Scratch* scratch, SEXP frame, R_xlen_t rows) {
  const R_xlen_t count = XLENGTH(frame);
  SEXP names = Rf_getAttrib(frame, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP || XLENGTH(names) != count) {
    veltra_stop("the columns have no names", VELTRA_ERROR_ARGUMENT);
  }
  Column* columns = (Column*)R_alloc((size_t)count + 1, sizeof(Column));
  for (R_xlen_t c = 0; c < count; ++c) {
    SEXP column = VECTOR_ELT(frame, c);
    if (XLENGTH(column) != rows) veltra_stop("the columns are not all as long", VELTRA_ERROR_ARGUMENT);
    columns[c] = column_of(column);
  }
  uint64_t line = 1;
  for (R_xlen_t c = 0; c < count; ++c) {
    if (c > 0) put_raw(scratch, ",", 1);
    line += put_string(scratch, STRING_ELT(names, c));
  }
  put_raw(scratch, "\n", 1);
  ++line;
  scratch->row_lines = malloc(((size_t)rows + 1) * sizeof(uint64_t));
  if (scratch->row_lines == NULL) veltra_stop("not enough memory", VELTRA_ERROR_MEMORY);
  for (R_xlen_t r = 0; r < rows; ++r) {
    scratch->row_lines[r] = line;
    const size_t start = scratch->len;
    for (R_xlen_t c = 0; c < count; ++c) {
      if (c > 0) put_raw(scratch, ",", 1);
      line += put_cell(scratch, &columns[c], r);
    }
    /* A line with nothing on it holds no row for the reader: one blank cell is written "". */
    if (scratch->len == start) put_raw(scratch, "\"\"", 2);
    put_raw(scratch, "\n", 1);
    ++line;
  }
}

/* The row of the frame (from 1) that begins on `line`, or on the nearest line before it; NA for
 * the header. */
static int row_of_line(const Scratch* scratch, R_xlen_t rows, double line) {
  if (rows == 0 || line < (double)scratch->row_lines[0]) return NA_INTEGER;
  R_xlen_t low = 0, high = rows - 1;
  while (low < high) {
    const R_xlen_t middle = low + (high - low + 1) / 2;
    if ((double)scratch->row_lines[middle] <= line) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return (int)(low + 1);
}

static SEXP setting(SEXP settings, const char* name) {
  SEXP names = Rf_getAttrib(settings, R_NamesSymbol);
  for (R_xlen_t i = 0; i < XLENGTH(settings); ++i) {
    if (strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(settings, i);
  }
  return R_NilValue;
}

static const char* setting_text(SEXP settings, const char* name) {
  SEXP value = setting(settings, name);
  return Rf_isString(value) && XLENGTH(value) == 1 ? Rf_translateCharUTF8(STRING_ELT(value, 0)) : NULL;
}

/* The warnings CSV (File,Line,LastLine,Message) with the row of each line: a list of columns. */
static SEXP warnings_of(const Scratch* scratch, R_xlen_t rows) {
  const veltra_batch_result* result = scratch->result;
  SEXP columns = PROTECT(csv_columns(result->warnings, result->warnings_len, -1));
  if (XLENGTH(columns) != 4) veltra_stop("the batch wrote warnings of another form", 1);
  SEXP lines = PROTECT(Rf_coerceVector(VECTOR_ELT(columns, 1), REALSXP));
  SEXP last = PROTECT(Rf_coerceVector(VECTOR_ELT(columns, 2), REALSXP));
  const R_xlen_t count = XLENGTH(lines);
  SEXP row = PROTECT(Rf_allocVector(INTSXP, count));
  for (R_xlen_t i = 0; i < count; ++i) INTEGER(row)[i] = row_of_line(scratch, rows, REAL(lines)[i]);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 5));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 5));
  const char* const kNames[] = {"File", "Line", "LastLine", "Row", "Message"};
  SEXP values[] = {VECTOR_ELT(columns, 0), lines, last, row, VECTOR_ELT(columns, 3)};
  for (int i = 0; i < 5; ++i) {
    SET_VECTOR_ELT(out, i, values[i]);
    SET_STRING_ELT(names, i, Rf_mkChar(kNames[i]));
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(6);
  return out;
}

/* The rejected rows: the "row" entries of the errors CSV (SpellId,Id,Line,Level,Field,Message,
 * Value,Index), as a list of the columns Row, Line, SpellId, Id and Message. */
static SEXP rejected_of(const Scratch* scratch, R_xlen_t rows) {
  const veltra_batch_result* result = scratch->result;
  const R_xlen_t count = (R_xlen_t)result->rows_rejected;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 5));
  SEXP row = Rf_allocVector(INTSXP, count);
  SET_VECTOR_ELT(out, 0, row);
  SEXP line = Rf_allocVector(REALSXP, count);
  SET_VECTOR_ELT(out, 1, line);
  for (int i = 2; i < 5; ++i) SET_VECTOR_ELT(out, i, Rf_allocVector(STRSXP, count));
  CsvCursor cursor;
  CsvCell cells[8];
  csv_start(&cursor, result->errors, result->errors_len);
  R_xlen_t found = 0;
  for (int header = 1; csv_more(&cursor); header = 0) {
    int n = 0;
    for (int ended = 0; !ended; ++n) {
      CsvCell cell;
      ended = csv_cell(&cursor, &cell);
      if (n < 8) cells[n] = cell;
    }
    if (header || n != 8 || cells[3].len != 3 || memcmp(cells[3].data, "row", 3) != 0) continue;
    if (found == count) veltra_stop("the batch counted fewer rejected rows than it wrote", 1);
    char number[32];
    const size_t len = cells[2].len < sizeof number - 1 ? cells[2].len : sizeof number - 1;
    memcpy(number, cells[2].data, len);
    number[len] = '\0';
    REAL(line)[found] = strtod(number, NULL);
    INTEGER(row)[found] = row_of_line(scratch, rows, REAL(line)[found]);
    SET_STRING_ELT(VECTOR_ELT(out, 2), found, csv_text(&cells[0]));
    SET_STRING_ELT(VECTOR_ELT(out, 3), found, csv_text(&cells[1]));
    SET_STRING_ELT(VECTOR_ELT(out, 4), found, csv_text(&cells[5]));
    ++found;
  }
  if (found != count) veltra_stop("the batch counted more rejected rows than it wrote", 1);
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 5));
  const char* const kNames[] = {"Row", "Line", "SpellId", "Id", "Message"};
  for (int i = 0; i < 5; ++i) SET_STRING_ELT(names, i, Rf_mkChar(kNames[i]));
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(2);
  return out;
}

/* settings: a named list of method, threads, name, carry, strict, unsorted (checked in R). */
SEXP C_group_frame(SEXP grouper, SEXP frame, SEXP settings) {
  VeltraLibrary* library = grouper_library(grouper);
  const veltra_grouper* g = open_grouper(grouper);
  require_batch(library);
  if (TYPEOF(frame) != VECSXP || TYPEOF(settings) != VECSXP) {
    veltra_stop("group_frame takes a data frame", VELTRA_ERROR_ARGUMENT);
  }
  const R_xlen_t rows = (R_xlen_t)Rf_asReal(setting(settings, "rows"));
  Scratch* scratch = calloc(1, sizeof *scratch);
  if (scratch == NULL) veltra_stop("not enough memory", VELTRA_ERROR_MEMORY);
  scratch->library = library;
  SEXP holder = PROTECT(R_MakeExternalPtr(scratch, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(holder, finalize, TRUE);
  write_frame(scratch, frame, rows);

  veltra_batch_options options = VELTRA_BATCH_OPTIONS_INIT;
  options.method = setting_text(settings, "method");
  options.threads = Rf_asInteger(setting(settings, "threads"));
  options.separator = ',';
  options.carry = setting_text(settings, "carry");
  options.strict = Rf_asLogical(setting(settings, "strict")) == TRUE;
  options.unsorted = Rf_asLogical(setting(settings, "unsorted")) == TRUE;
  options.errors = 1;
  veltra_batch_input input = {setting_text(settings, "name"), scratch->text, scratch->len, 0};
  const veltra_status status = library->batch_group(library->batch, g, &input, 1, &options,
                                                    &scratch->result);
  if (status != VELTRA_OK) veltra_stop(library->status_text(status), status);
  free(scratch->text);
  scratch->text = NULL;

  const veltra_batch_result* result = scratch->result;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 5));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 5));
  const char* const kNames[] = {"output", "warnings", "rejected", "failure", "exit_code"};
  for (int i = 0; i < 5; ++i) SET_STRING_ELT(names, i, Rf_mkChar(kNames[i]));
  Rf_setAttrib(out, R_NamesSymbol, names);
  SET_VECTOR_ELT(out, 3, Rf_mkString(result->failure));
  SET_VECTOR_ELT(out, 4, Rf_ScalarInteger(result->exit_code));
  SET_VECTOR_ELT(out, 1, warnings_of(scratch, rows));
  if (result->failure[0] == '\0') {
    SET_VECTOR_ELT(out, 0, csv_columns(result->output, result->output_len,
                                              (R_xlen_t)result->rows_written));
    SET_VECTOR_ELT(out, 2, rejected_of(scratch, rows));
  }
  free_scratch(scratch);
  UNPROTECT(3);
  return out;
}
