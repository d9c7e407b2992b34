// xylib's readers leak the scan they were building when a damaged file makes them
// throw halfway (the tests read such files on purpose). The pattern reader frees
// everything it owns, so the leak checker of the sanitizer build lets only leaks
// from inside xylib pass.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libxy.so\n";
}
