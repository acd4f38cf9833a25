// The library's own translation unit. On the system this is the entry point
// that switches off thread notifications; a shared object needs nothing of
// that, so it holds no code: everything comes from the stage library.
