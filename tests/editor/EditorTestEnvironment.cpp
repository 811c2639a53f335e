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
