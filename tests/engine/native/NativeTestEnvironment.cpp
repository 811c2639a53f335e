// Fontconfig keeps a block of its parsed configuration without a reference once text has been
// laid out (not ours; Qt's font database lives until the test application, which is never torn
// down, is gone).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
