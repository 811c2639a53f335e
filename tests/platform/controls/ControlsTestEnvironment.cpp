// Fontconfig keeps a block of its parsed configuration without a reference once a widget with text
// has been shown (not ours; Qt's font database lives until the test application, which is never
// torn down, is gone).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
