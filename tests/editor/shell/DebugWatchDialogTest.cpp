#include "editor/shell/DebugWatchDialog.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyBag.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// An object of the script with properties the test sets; a code without a value is one its
// owner cannot read.
class WatchedBag : public PropertyBag
{
public:
    WatchedBag(QString name, bool implicit) : m_name(std::move(name)), m_implicit(implicit) {}

    bool getProperty(Property& property, ExpressionValue& value) override
    {
        if (!values.contains(property.code()))
            return false;
        value = values.value(property.code());
        return true;
    }
    bool setProperty(Property&, const ExpressionValue&) override { return false; }
    QString name() const override { return m_name; }
    QString qualifiedName() const override { return m_name; }
    QString baseName() const override { return m_name; }
    QString typeName() const override { return m_name; }
    ElementTypeCode elementType() const override { return -1; }
    bool isNamed() const override { return true; }
    bool isImplicit() const override { return m_implicit; }
    void registerProperties() override {}

    QHash<PropertyCode, ExpressionValue> values;

private:
    QString m_name;
    bool m_implicit;
};

class DebugWatchDialogTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        MessageCaptureTest::SetUp();
    }
    void TearDown() override
    {
        bags.clear();
        MessageCaptureTest::TearDown();
    }

    WatchedBag& bag(const QString& name, bool implicit = false)
    {
        bags.push_back(std::make_unique<WatchedBag>(name, implicit));
        return *bags.back();
    }

    // The view's rows as "name=value", top to bottom, without those of the computer object, which
    // registers itself in every script once an earlier test made it.
    static QStringList shownRows(const DebugWatchDialog& dialog)
    {
        QStringList rows;
        const QAbstractItemModel* model = dialog.watchTableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString name = model->index(row, 0).data().toString();
            if (!name.startsWith(QStringLiteral("computer.")))
                rows << name + QLatin1Char('=') + model->index(row, 1).data().toString();
        }
        return rows;
    }

    std::vector<std::unique_ptr<WatchedBag>> bags;
};

TEST_F(DebugWatchDialogTest, ListsNamedObjectsPropertiesSortedByNameAndNarrowsByName)
{
    WatchedBag& trial = bag(QStringLiteral("myTrial"));
    trial.values.insert(prop::timeout, ExpressionValue(qint64(10)));
    trial.values.insert(prop::trialduration, ExpressionValue(qint64(9)));
    trial.addProperty(prop::timeout, true, -1, -1);
    trial.addProperty(prop::trialduration, true, -1, -1);
    WatchedBag& values = bag(QStringLiteral("values"));
    values.values.insert(prop::item, ExpressionValue(QStringLiteral("2")));
    values.addProperty(prop::item, true, -1, -1);
    // Made by an element for itself: left out.
    WatchedBag& hidden = bag(QStringLiteral("trialhidden"), true);
    hidden.values.insert(prop::timeout, ExpressionValue(qint64(1)));
    hidden.addProperty(prop::timeout, true, -1, -1);

    DebugWatchDialog dialog(nullptr, script.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Debug Watch Window"));
    QTableView* view = dialog.watchTableView();
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Property Name"));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Property Value"));
    EXPECT_FALSE(view->model()->headerData(0, Qt::Vertical).isValid());
    const QStringList all = {QStringLiteral("myTrial.timeout=10"), QStringLiteral("myTrial.trialduration=9"),
                             QStringLiteral("values.item=2")};
    EXPECT_EQ(shownRows(dialog), all);

    const struct
    {
        const char* filter;
        QStringList rows;
    } filters[] = {
        {"TRIAL", {all.at(0), all.at(1)}},
        {"Duration", {all.at(1)}},
        {"nothing", {}},
        {"", all},
    };
    for (const auto& entry : filters) {
        SCOPED_TRACE(entry.filter);
        dialog.filterEdit()->setText(QString::fromLatin1(entry.filter));
        EXPECT_EQ(shownRows(dialog), entry.rows);
    }

    // Clicking "Property Value" sorts the values as text: "10", "2", "9".
    QHeaderView* header = view->horizontalHeader();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(shownRows(dialog), (QStringList{all.at(0), all.at(2), all.at(1)}));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(DebugWatchDialogTest, AnOwnerThatCannotAnswerKeepsTheStoredValueAndWarns)
{
    WatchedBag& trial = bag(QStringLiteral("t1"));
    trial.values.insert(prop::timeout, ExpressionValue(qint64(250)));
    Property* timeout = trial.addProperty(prop::timeout, true, -1, -1);
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(timeout->toString(), QStringLiteral("250"));
    trial.values.clear();
    g_sent.clear();

    DebugWatchDialog dialog(nullptr, script.get());
    EXPECT_EQ(shownRows(dialog), QStringList{QStringLiteral("t1.timeout=250")});
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent.front().text(), QStringLiteral("Failed to get the value of property 'timeout' on element 't1'."));
}

TEST_F(DebugWatchDialogTest, NoPropertiesGiveAnEmptyTable)
{
    DebugWatchTableModel model(nullptr, script.get());
    model.resetModel();
    // Only the built-in objects' properties are there; no script lists none.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString name = model.index(row, 0).data().toString();
        EXPECT_TRUE(name.startsWith(QStringLiteral("script.")) || name.startsWith(QStringLiteral("computer.")))
            << name.toStdString();
    }
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_FALSE(model.index(0, 2).data().isValid());
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    DebugWatchTableModel none(nullptr, nullptr);
    script.reset();
    none.resetModel();
    EXPECT_EQ(none.rowCount(), 0);
}

} // namespace
