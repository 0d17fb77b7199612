/* Registration of the package's routines, and the one way its C code raises an error. */
#include <R_ext/Rdynload.h>

#include "veltra_r.h"

void veltra_stop(const char* message, int code) {
  SEXP name = PROTECT(Rf_mkString("veltra"));
  SEXP space = PROTECT(R_FindNamespace(name));
  SEXP text = PROTECT(Rf_mkString(message));
  SEXP status = PROTECT(Rf_ScalarInteger(code));
  SEXP call = PROTECT(Rf_lang3(Rf_install("stop_veltra"), text, status));
  Rf_eval(call, space);
  UNPROTECT(5);
  Rf_error("%s", message); /* not reached: stop_veltra always raises the error */
}

#define ROUTINE(name, count) {#name, (DL_FUNC)&name, count}

static const R_CallMethodDef kRoutines[] = {
    ROUTINE(C_load, 1),          ROUTINE(C_library_path, 1), ROUTINE(C_library_version, 1),
    ROUTINE(C_open_groupers, 1), ROUTINE(C_open, 3),         ROUTINE(C_close, 1),
    ROUTINE(C_is_open, 1),       ROUTINE(C_process, 2),      ROUTINE(C_explain, 3),
    ROUTINE(C_schema, 1),        ROUTINE(C_group_frame, 3),  {NULL, NULL, 0}};

void R_init_veltra(DllInfo* info) {
  R_registerRoutines(info, NULL, kRoutines, NULL, NULL);
  R_useDynamicSymbols(info, FALSE);
  R_forceSymbols(info, TRUE);
}
