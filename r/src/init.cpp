// The compiled functions R calls through .Call, registered when the package is loaded.

#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinternals.h>

extern "C" {
// Repeated by hand from lexidrift.cpp: C linkage carries no parameter types, so a differing count
// here would still link.
SEXP lexidrift_check_settings(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lexidrift_analyze(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP,
                       SEXP, SEXP);
SEXP lexidrift_read_lag(SEXP);
SEXP lexidrift_lag_refused(SEXP);
SEXP lexidrift_mode_refused(SEXP);
SEXP lexidrift_measure_table();
SEXP lexidrift_mode_table();

// The number is the argument count R checks at .Call, so it changes with the signature; the NULL
// row ends the table.
static const R_CallMethodDef kCallMethods[] = {
    {"lexidrift_check_settings", (DL_FUNC)&lexidrift_check_settings, 9},
    {"lexidrift_analyze", (DL_FUNC)&lexidrift_analyze, 15},
    {"lexidrift_read_lag", (DL_FUNC)&lexidrift_read_lag, 1},
    {"lexidrift_lag_refused", (DL_FUNC)&lexidrift_lag_refused, 1},
    {"lexidrift_mode_refused", (DL_FUNC)&lexidrift_mode_refused, 1},
    {"lexidrift_measure_table", (DL_FUNC)&lexidrift_measure_table, 0},
    {"lexidrift_mode_table", (DL_FUNC)&lexidrift_mode_table, 0},
    {NULL, NULL, 0}};

// R finds this by name, R_init_ plus the package's, hence the C linkage.
void R_init_lexidrift(DllInfo* dll) {
  R_registerRoutines(dll, NULL, kCallMethods, NULL, NULL);
  // A name missing from the table is not searched for among the library's exports.
  R_useDynamicSymbols(dll, FALSE);
  // .Call must then be given the symbol objects, not names as strings.
  R_forceSymbols(dll, TRUE);
}
}
