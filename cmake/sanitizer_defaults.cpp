// Linked into every executable of the sanitizer build. The defaults make a finding end the
// program with SIGABRT (or, if the environment turns aborting off, with status 86), never with
// status 1, which the tool itself uses for a damaged disc: a test that expects status 1 can't
// mistake a sanitizer report for the tool's own refusal, even when it runs the program with an
// environment of its own. Options in ASAN_OPTIONS and UBSAN_OPTIONS still override these.

extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:abort_on_error=1:exitcode=86:detect_leaks=1:strict_string_checks=1";
}

extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:abort_on_error=1:exitcode=86:print_stacktrace=1";
}
