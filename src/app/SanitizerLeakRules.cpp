// Linked into the sanitizer player only. A window run loads the desktop's libraries, and
// LeakSanitizer's check at exit would judge their memory as the player's; these rules keep
// the check on the engine's own memory, for a run by hand as much as for a test.

extern "C" {

// The session bus library that SDL loads keeps a buffer for the life of the process: SDL
// never shuts the bus connection down. No frame of the engine is in its stack.
const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// Dynamic TLS is left unscanned: clang 14's LeakSanitizer, on this glibc, records a bogus
// range for a module's dynamic TLS block (seen as 0xbcc-0x1800001cce) and crashes reading it
// in the check at exit, depending only on where things happen to lie in memory.
const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// The GL driver is unloaded when its context goes, before the check at exit runs; the blocks
// its data still points at would then look leaked, with no module left to name them by.
// Kept loaded, as they are in a run that never closes them, their data is a root again and
// nothing needs suppressing by an unnamed module.
int dlclose(void*)
{
    return 0;
}

} // extern "C"
