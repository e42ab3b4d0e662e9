// A library that calls a function no library defines: it loads only when its functions are bound
// at their first call, and its other functions work.
extern "C" int nemrix_function_no_library_defines();

extern "C" int probe_answer() {
    return 42;
}

extern "C" int probe_missing() {
    return nemrix_function_no_library_defines();
}
