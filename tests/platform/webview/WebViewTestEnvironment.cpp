// Fontconfig keeps a block of its parsed configuration without a reference once a widget with text
// has been shown, and Chromium's part of Qt WebEngine keeps objects of its own for the life of the
// process (neither ours).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\n";
}
