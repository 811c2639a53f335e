// A data file that is already there when a run starts: the input is its bytes (none: no file).
// The run's data element opens it for appending, which reads back its end (and its start, for the
// header) to decide whether the run may go on in it or must move it aside and start a new one,
// records one trial and closes.
//
// Properties: nothing the file held is lost (it is either the start of the file the run wrote, or
// kept byte for byte under the moved-aside name); the run goes on in the file exactly when it ends
// with a line break and begins with this run's header; the file ends with the run's row; a file
// started anew holds the header and the row alone.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/data/DataManager.h"
#include "engine/flow/Trial.h"

#include <QDir>
#include <QFile>

using namespace arvella;

namespace {

const QString ScriptText = QStringLiteral("<trial t>\n/validresponse = (\"a\")\n</trial>\n"
                                      "<data>\n/columns = [subject, trialcode]\n</data>\n");
const QByteArray Header = "subject\ttrialcode\r\n";
const QByteArray Row = "1\tt\r\n";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray existing = fuzz::bytesOf(data, size);
    fuzz::Folder folder;
    if (!folder.isValid() || !folder.write(QStringLiteral("exp.arx"), ScriptText.toUtf8()))
        return 0;
    const QString dataPath = folder.filePath(QStringLiteral("exp.ardat"));
    if (!existing.isEmpty() && !folder.write(QStringLiteral("exp.ardat"), existing))
        return 0;

    fuzz::Session session;
    std::vector<QString> backups;
    session.context().setBackupSaveHandler([&backups](const QString& text, const QString&, bool, const QString&) {
        backups.push_back(text);
        return false;
    });
    Script& script = session.script();
    script.setSubjectId(QStringLiteral("1"));
    script.setGroupId(QStringLiteral("1"));
    fuzz::check(script.buildScript(folder.filePath(QStringLiteral("exp.arx")), ScriptText), "the script builds");
    auto* manager = dynamic_cast<DataManager*>(script.dataElement());
    auto* trial = dynamic_cast<Trial*>(script.findElement(ElementFamily::Trials, QStringLiteral("t")));
    fuzz::check(manager != nullptr && trial != nullptr, "the script has its data element and trial");
    manager->open();
    trial->setResult(true, 500, true, QStringLiteral("a"));
    manager->recordTrial(*trial);
    manager->close();
    fuzz::check(backups.empty(), "the row reaches the data file, not the backup save");

    const QByteArray written = readAll(dataPath);
    const QStringList aside =
        QDir(folder.path()).entryList({QStringLiteral("exp_*.altered.ardat")}, QDir::Files, QDir::Name);
    const bool goesOn = existing.isEmpty() || (existing.size() >= 3 && existing.endsWith("\r\n") && existing.startsWith(Header));
    fuzz::check(written.endsWith(Row), "the data file ends with the run's row");
    if (goesOn) {
        fuzz::check(aside.isEmpty(), "a file that ends with a line and has this run's header is not moved aside");
        fuzz::check(written == (existing.isEmpty() ? Header : existing) + Row, "the run goes on behind what the file held");
    } else {
        fuzz::check(aside.size() == 1, "any other file is moved aside once");
        fuzz::check(readAll(folder.filePath(aside.first())) == existing, "a file moved aside keeps every byte");
        fuzz::check(written == Header + Row, "the file started anew holds the header and the row");
    }
    return 0;
}
