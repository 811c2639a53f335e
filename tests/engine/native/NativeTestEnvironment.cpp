// Fontconfig keeps a block of its parsed configuration without a reference once text has been
// laid out (not ours; Qt's font database lives until the test application, which is never torn
// down, is gone), and Chromium's part of Qt WebEngine keeps objects of its own for the life of a
// process that showed a page (not ours either).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\n";
}
