// Every editor test runs against a settings store of its own: before anything opens the store,
// the XDG config folder moves to a temporary folder that lives as long as the program.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {

struct PrivateConfigFolder
{
    PrivateConfigFolder()
    {
        qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    }
    QTemporaryDir folder;
};

const PrivateConfigFolder privateConfigFolder;

} // namespace

// Fontconfig keeps a block of its parsed configuration without a reference once the widget tests
// have populated Qt's font database (not ours; the font database is never torn down because the
// test application lives until exit).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           // pocketsphinx's configuration parser keeps a few blocks (the recorded-response smoke test).
           "leak:libsphinxbase.so\n";
}
