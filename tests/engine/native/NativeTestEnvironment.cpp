// Fontconfig keeps a block of its parsed configuration without a reference once text has been
// laid out (not ours; Qt's font database lives until the test application, which is never torn
// down, is gone); sphinxbase's JSGF parser keeps some of what it allocates for each grammar of
// the speech recogniser (its lexer's tokens, a rule stack) after the grammar is freed; and
// Chromium's part of Qt WebEngine keeps objects of its own for the life of a process that showed
// a page (not ours either).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libsphinxbase.so\nleak:libQt6WebEngineCore.so\n";
}
