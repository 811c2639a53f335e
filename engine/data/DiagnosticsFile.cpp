/*
 * Builds the property dump as one text in memory, then picks a path for it and writes it in one
 * go. A single pass over the script's registry appends a line per property, with secrets handled
 * apart from the shared dump routine. The result is true as well when no dump was requested.
 */
#include "engine/data/DiagnosticsFile.h"

#include "engine/data/DataManager.h"
#include "engine/files/Path.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyBag.h"
#include "engine/script/Script.h"

namespace arvella {

namespace {

constexpr char DiagnosticsVariable[] = "ARDIAGNOSTICS";

// Properties whose values are secrets: their lines keep an empty value.
bool isSecret(const Property& property)
{
    return property.code() == prop::password || property.code() == prop::encryptionkey;
}

} // namespace

bool writeDiagnosticsFile(Script& script)
{
    if (!qEnvironmentVariableIsSet(DiagnosticsVariable))
        return true;

    QString text = PropertyBag::propertyDumpHeader();
    {
        // Must be alive while values are read; the inner block ends it before the path is worked
        // out.
        const DataManager::RecordingScope recording;
        for (Property* property : script.properties().properties()) {
            const PropertyBag* owner = property->owner();
            if (owner == nullptr || owner->name() == QString(PlaceholderElementName))
                continue;
            if (isSecret(*property)) {
                // The value is never read here. Two tabs in a row leave its column empty, so index
                // and id stay in fields five and six.
                text += QStringLiteral("%1\t%2\t%3\t\t%4\t%5\n")
                            .arg(owner->typeName(), owner->baseName(), property->name(),
                                 QString::number(property->index()), QString::number(property->code()));
                continue;
            }
            PropertyBag::dumpProperties(*property, text);
        }
    }

    const QString fileName = Path::completeBaseName(script.scriptPath()) + QStringLiteral("_properties.txt");
    QString path;
    if (webIdentity().applicationMode == 0) {
        Path::resolve(fileName, script.baseFolder(), path);
    } else {
        QString folder = qEnvironmentVariable(DiagnosticsVariable);
        // Folder and name are joined as plain text, so the separator has to be there first.
        Path::ensureTrailingSeparator(folder);
        path = folder + fileName;
    }
    return Path::writeLocalFile(path, text.toUtf8());
}

} // namespace arvella
