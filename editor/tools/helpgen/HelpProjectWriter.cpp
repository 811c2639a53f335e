// Writes the help project of the program from the script language's keyword tables: a start page,
// one page per element type and one per attribute, the table of contents and the index keywords,
// and the collection project that qhelpgenerator turns into Arvella.qch and Arvella.qhc.
//
// Usage: arvella_helpgen <output folder>

#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace arvella;

namespace {

// Together with the virtual folder this forms the start of each page's address in the help
// collection, so changing either one changes the address of all pages.
constexpr char Namespace[] = "org.arvella.help";
constexpr char VirtualFolder[] = "doc";

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The title is plain text and is escaped here; the body must already be HTML and goes in as it is.
QString page(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n%2</body></html>\n")
        .arg(escaped(title), body);
}

// Writes the file only when its bytes change, so that an unchanged project does not rebuild the
// collection.
bool writeFile(const QString& path, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    // The file is still open when its bytes differ, and Windows would refuse to replace an open
    // file.
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the former page whole. It makes no folders, hence the mkpath before it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "arvella_helpgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Takes finished list items that bring their own line ends, so they are joined with nothing
// between.
QString linkList(const QStringList& items)
{
    if (items.isEmpty())
        return QStringLiteral("<p>None.</p>\n");
    return QStringLiteral("<ul>\n%1</ul>\n").arg(items.join(QString()));
}

// The type serves both as schema code and as index into the keyword table, so it must lie from 0
// to ElementTypeCount - 1.
QString elementPage(int type)
{
    const ElementSchema& schema = elementSchema(ElementTypeCode(type));
    const QString name = QString::fromLatin1(ElementTypeKeywords[type]);
    QStringList attributes;
    for (int i = 0; i < schema.attributeCount && i < ElementSchema::MaxAttributes; ++i) {
        const AttributeInfo* info = schema.attributes[i];
        // main skips the same entries when it collects attributes. The two conditions must stay
        // alike, or a link here would point to an attribute page that is not written.
        if (info == nullptr || info->obsolete)
            continue;
        const QString attribute = QString::fromLatin1(AttributeKeywords[info->code]);
        // Element pages lie in html/language/elements, so one step up reaches the attributes
        // folder and two steps up reach main.htm.
        attributes << QStringLiteral("<li><a href=\"../attributes/%1.htm\">/%2</a>%3</li>\n")
                          .arg(attribute, escaped(attribute),
                               info->required ? QStringLiteral(" (required)") : QString());
    }
    QStringList properties;
    // The list ends at its first negative entry: codes 4, 9, -1 give two items. The bound is
    // inclusive, so the array needs room for the end mark after MaxProperties codes. The functions
    // below follow the same rule.
    for (int i = 0; i <= ElementSchema::MaxProperties && schema.properties[i] >= 0; ++i)
        properties << QStringLiteral("<li>%1</li>\n").arg(escaped(QString::fromLatin1(PropertyKeywords[schema.properties[i]])));
    QStringList functions;
    for (int i = 0; i <= ElementSchema::MaxFunctions && schema.functions[i] >= 0; ++i)
        functions << QStringLiteral("<li>%1()</li>\n").arg(escaped(QString::fromLatin1(FunctionKeywords[schema.functions[i]])));

    QString body;
    body += schema.requiresName
        ? QStringLiteral("<p>Written as <code>&lt;%1 name&gt; ... &lt;/%1&gt;</code>.</p>\n").arg(escaped(name))
        : QStringLiteral("<p>Written as <code>&lt;%1&gt; ... &lt;/%1&gt;</code>.</p>\n").arg(escaped(name));
    body += QStringLiteral("<h2>Attributes</h2>\n") + linkList(attributes);
    body += QStringLiteral("<h2>Properties</h2>\n") + linkList(properties);
    body += QStringLiteral("<h2>Functions</h2>\n") + linkList(functions);
    body += QStringLiteral("<p><a href=\"../../main.htm\">Contents</a></p>\n");
    return page(QStringLiteral("%1 element").arg(name), body);
}

// Expects the element names sorted and without repeats, as main prepares them. Each has a page to
// link to, because main writes one for every element in its map.
QString attributePage(const QString& attribute, const QStringList& elements)
{
    QStringList items;
    for (const QString& element : elements)
        items << QStringLiteral("<li><a href=\"../elements/%1.htm\">%2</a></li>\n").arg(element, escaped(element));
    const QString body = QStringLiteral("<p>Written as <code>/%1 = ...</code> inside an element.</p>\n"
                                        "<h2>Elements</h2>\n")
                             .arg(escaped(attribute))
        + linkList(items) + QStringLiteral("<p><a href=\"../../main.htm\">Contents</a></p>\n");
    return page(QStringLiteral("/%1 attribute").arg(attribute), body);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The exit code is 2 for wrong usage, 1 when a file could not be written and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: arvella_helpgen <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    // Elements by name, and the elements that accept each attribute.
    QMap<QString, int> elements;
    QMap<QString, QStringList> elementsOfAttribute;
    for (int type = 0; type < ElementTypeCount; ++type) {
        const QString name = QString::fromLatin1(ElementTypeKeywords[type]);
        // QMap keeps its keys sorted, which puts the contents and the start page in alphabetical
        // order. If two types had the same keyword, the later one would replace the earlier.
        elements.insert(name, type);
        const ElementSchema& schema = elementSchema(ElementTypeCode(type));
        for (int i = 0; i < schema.attributeCount && i < ElementSchema::MaxAttributes; ++i) {
            const AttributeInfo* info = schema.attributes[i];
            // The subscript makes an empty list the first time an attribute is met. An attribute
            // that no element accepts, or that is obsolete wherever it appears, gets no entry and
            // so no page.
            if (info != nullptr && !info->obsolete)
                elementsOfAttribute[QString::fromLatin1(AttributeKeywords[info->code])] << name;
        }
    }
    for (QStringList& list : elementsOfAttribute) {
        // An element whose schema names an attribute twice would otherwise be listed twice on that
        // attribute's page.
        list.sort();
        list.removeDuplicates();
    }

    // Collects the pages for the project's file list. The start page is entered now but written
    // after the loops, when its links are known.
    QStringList files{QStringLiteral("html/main.htm")};
    QString elementToc;
    QString attributeToc;
    QString keywords;
    QStringList elementLinks;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        const QString file = QStringLiteral("html/language/elements/%1.htm").arg(it.key());
        // writeFile stands to the left of && so that it runs even after an earlier failure. With
        // the operands swapped, the first failure would skip all later files.
        ok = writeFile(out.filePath(file), elementPage(it.value())) && ok;
        files << file;
        elementToc += QStringLiteral("        <section title=\"%1\" ref=\"%2\"/>\n").arg(it.key(), file);
        // The prefix keeps the ids apart when an element and an attribute share a word: "x" gives
        // element.x and attribute.x.
        keywords += QStringLiteral("      <keyword name=\"%1\" id=\"element.%1\" ref=\"%2\"/>\n").arg(it.key(), file);
        // Relative to html/main.htm, so without the html/ that the project file's own references
        // need, one folder further up.
        elementLinks << QStringLiteral("<li><a href=\"language/elements/%1.htm\">%1</a></li>\n").arg(it.key());
    }
    QStringList attributeLinks;
    for (auto it = elementsOfAttribute.cbegin(); it != elementsOfAttribute.cend(); ++it) {
        const QString file = QStringLiteral("html/language/attributes/%1.htm").arg(it.key());
        ok = writeFile(out.filePath(file), attributePage(it.key(), it.value())) && ok;
        files << file;
        attributeToc += QStringLiteral("        <section title=\"/%1\" ref=\"%2\"/>\n").arg(it.key(), file);
        keywords += QStringLiteral("      <keyword name=\"/%1\" id=\"attribute.%1\" ref=\"%2\"/>\n").arg(it.key(), file);
        attributeLinks << QStringLiteral("<li><a href=\"language/attributes/%1.htm\">/%1</a></li>\n").arg(it.key());
    }

    const QString mainBody =
        QStringLiteral("<p>Arvella runs psychology experiments written as scripts of elements and their "
                       "attributes. These pages list every element of the script language with the "
                       "attributes, properties and functions it takes.</p>\n<h2>Elements</h2>\n")
        + linkList(elementLinks) + QStringLiteral("<h2>Attributes</h2>\n") + linkList(attributeLinks);
    ok = writeFile(out.filePath(QStringLiteral("html/main.htm")), page(QStringLiteral("Arvella Help"), mainBody)) && ok;

    QString fileEntries;
    // The help generator packs only files listed in the project, so a page left out here would be
    // missing from the help even though it is on disk.
    for (const QString& file : files)
        fileEntries += QStringLiteral("      <file>%1</file>\n").arg(file);
    const QString project = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<QtHelpProject version=\"1.0\">\n"
        "  <namespace>%1</namespace>\n"
        "  <virtualFolder>%2</virtualFolder>\n"
        "  <filterSection>\n"
        "    <toc>\n"
        "      <section title=\"Arvella Help\" ref=\"html/main.htm\">\n"
        "      <section title=\"Elements\" ref=\"html/main.htm\">\n%3      </section>\n"
        "      <section title=\"Attributes\" ref=\"html/main.htm\">\n%4      </section>\n"
        "      </section>\n"
        "    </toc>\n"
        "    <keywords>\n%5    </keywords>\n"
        "    <files>\n%6    </files>\n"
        "  </filterSection>\n"
        "</QtHelpProject>\n")
                                .arg(QLatin1String(Namespace), QLatin1String(VirtualFolder), elementToc,
                                     attributeToc, keywords, fileEntries);
    // Written even when a page failed, so the project can list a page that is not there; the exit
    // code of 1 tells the caller.
    ok = writeFile(out.filePath(QStringLiteral("Arvella.qhp")), project) && ok;
    return ok ? 0 : 1;
}
