// sphinxbase's JSGF parser keeps some of what it allocates for each grammar (its lexer's tokens, a
// rule stack) after the grammar is freed: not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsphinxbase.so\n";
}
