// Settings the sanitizer runtime reads at start-up, built into the test programs themselves so
// that they hold however the tests are started.

extern "C" {
char const* __lsan_default_suppressions();
char const* __ubsan_default_options();
}

// Memory that libraries we do not own keep until the process ends (font caches, the text
// recogniser's word lists, the HEIF encoder's tables): not ours to free.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libtesseract.so\n"
           "leak:libx265.so\n";
}

extern "C" char const* __ubsan_default_options()
{
    return "print_stacktrace=1";
}
