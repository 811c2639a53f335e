/*
 * Lays out the find/replace bar in code and gives it a matching set of actions. setupUi creates
 * the widgets, places them in a grid, fixes the Tab order, creates the actions and finally calls
 * retranslateUi for texts and shortcuts. The small static helpers at the end keep those steps to
 * one line per object. No signals are connected here, so an option's check box and its action are
 * two separate objects that the user of the form has to keep in step.
 */
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QWidget>

// The find/replace bar's form: two rows of fields, buttons and options, and the bar's actions.
class Ui_SearchReplaceWidget
{
public:
    // The pointers are null until setupUi has run. The objects are children of the bar and are
    // deleted with it, so this record must not be used after the bar is gone.
    QGridLayout* gridLayout = nullptr;
    QLabel* findLabel = nullptr;
    QComboBox* findCombo = nullptr;
    QPushButton* findPrevButton = nullptr;
    QPushButton* findNextButton = nullptr;
    QPushButton* findAllButton = nullptr;
    QFrame* line = nullptr;
    QCheckBox* caseSensitiveCheckBox = nullptr;
    QCheckBox* wholeWordsCheckBox = nullptr;
    QRadioButton* searchByRowsRadio = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* replaceLabel = nullptr;
    QComboBox* replaceCombo = nullptr;
    QPushButton* replaceFindButton = nullptr;
    QPushButton* replaceAllButton = nullptr;
    QCheckBox* regExpCheckBox = nullptr;
    QCheckBox* wholeCellsCeckBox = nullptr;
    QRadioButton* searchByColumnsRadio = nullptr;

    QAction* actionFindNext = nullptr;
    QAction* actionFindPrev = nullptr;
    QAction* actionFindAll = nullptr;
    QAction* actionCaseSensitive = nullptr;
    QAction* actionWholeWords = nullptr;
    QAction* actionUseRegExp = nullptr;
    QAction* actionReplaceAndFindNext = nullptr;
    QAction* actionReplaceAndFindPrev = nullptr;
    QAction* actionReplaceAll = nullptr;
    // These exist beside actionFindNext and actionFindPrev because a shortcut context holds for a
    // whole action. F3 and Ctrl+G can keep the default window-wide context, while Return is
    // limited to a part of the bar.
    QAction* actionFindNextInternal = nullptr;
    QAction* actionFindPrevInternal = nullptr;
    QAction* actionCancelInternal = nullptr;
    QAction* actionWholeCells = nullptr;
    QAction* actionSearchByRows = nullptr;
    QAction* actionSearchByColumns = nullptr;
    // Keeps the two orientation actions exclusive, as their radio buttons are.
    QActionGroup* orientationGroup = nullptr;

    // The bar must not be null and should have no layout yet, since the grid installs itself on
    // it. Everything is created with the bar as parent.
    void setupUi(QWidget* bar)
    {
        bar->setObjectName(QStringLiteral("SearchReplaceWidget"));
        bar->resize(990, 62);
        gridLayout = new QGridLayout(bar);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        findLabel = named(new QLabel(bar), "findLabel");
        findCombo = named(new QComboBox(bar), "findCombo");
        findCombo->setEditable(true);
        findCombo->setMaximumWidth(600);
        // By default an editable combo box adds the typed text to its list on Return. NoInsert
        // stops that, so the list changes only through explicit calls.
        findCombo->setInsertPolicy(QComboBox::NoInsert);
        // The buddy makes the label's mnemonic work: Alt with the letter after the & in the label
        // text moves the focus to this field.
        findLabel->setBuddy(findCombo);
        findPrevButton = named(new QPushButton(bar), "findPrevButton");
        findNextButton = named(new QPushButton(bar), "findNextButton");
        findAllButton = named(new QPushButton(bar), "findAllButton");
        line = named(new QFrame(bar), "line");
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        caseSensitiveCheckBox = named(new QCheckBox(bar), "caseSensitiveCheckBox");
        wholeWordsCheckBox = named(new QCheckBox(bar), "wholeWordsCheckBox");
        searchByRowsRadio = named(new QRadioButton(bar), "searchByRowsRadio");
        // The two radio buttons are exclusive without a button group because they share a parent.
        // The starting choice matches the one set on actionSearchByRows below.
        searchByRowsRadio->setChecked(true);
        closeButton = named(new QPushButton(bar), "closeButton");
        replaceLabel = named(new QLabel(bar), "replaceLabel");
        replaceCombo = named(new QComboBox(bar), "replaceCombo");
        replaceCombo->setEditable(true);
        replaceCombo->setMaximumWidth(600);
        replaceCombo->setInsertPolicy(QComboBox::NoInsert);
        replaceLabel->setBuddy(replaceCombo);
        replaceFindButton = named(new QPushButton(bar), "replaceFindButton");
        replaceAllButton = named(new QPushButton(bar), "replaceAllButton");
        regExpCheckBox = named(new QCheckBox(bar), "regExpCheckBox");
        wholeCellsCeckBox = named(new QCheckBox(bar), "wholeCellsCeckBox");
        searchByColumnsRadio = named(new QRadioButton(bar), "searchByColumnsRadio");

        // Row 0 is the find row and row 1 the replace row; sharing columns lines up the fields,
        // check boxes and radio buttons. Columns 6 and 8 to 10 stay empty.
        gridLayout->addWidget(findLabel, 0, 0);
        gridLayout->addWidget(findCombo, 0, 1);
        gridLayout->addWidget(findPrevButton, 0, 2);
        gridLayout->addWidget(findNextButton, 0, 3);
        gridLayout->addWidget(findAllButton, 0, 4);
        // Starts at row 0, column 5, and covers two rows and one column, so a single line divides
        // both rows.
        gridLayout->addWidget(line, 0, 5, 2, 1);
        gridLayout->addWidget(caseSensitiveCheckBox, 0, 7);
        gridLayout->addWidget(wholeWordsCheckBox, 0, 11);
        gridLayout->addWidget(searchByRowsRadio, 0, 12);
        // The expanding spacer takes up spare width in column 13 and so pushes the close button in
        // column 14 to the right edge.
        gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 13);
        gridLayout->addWidget(closeButton, 0, 14);
        gridLayout->addWidget(replaceLabel, 1, 0);
        gridLayout->addWidget(replaceCombo, 1, 1);
        // Spans columns 2 and 3, which makes the button as wide as the two find buttons above it
        // together.
        gridLayout->addWidget(replaceFindButton, 1, 2, 1, 2);
        gridLayout->addWidget(replaceAllButton, 1, 4);
        gridLayout->addWidget(regExpCheckBox, 1, 7);
        gridLayout->addWidget(wholeCellsCeckBox, 1, 11);
        gridLayout->addWidget(searchByColumnsRadio, 1, 12);
        gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 13);

        // Each call puts its second widget right behind its first, so the chain has to be built
        // from front to back. Tab goes from the find field straight to the replace field before it
        // reaches the buttons. To insert a widget, split the call between its two neighbours.
        QWidget::setTabOrder(findCombo, replaceCombo);
        QWidget::setTabOrder(replaceCombo, findPrevButton);
        QWidget::setTabOrder(findPrevButton, findNextButton);
        QWidget::setTabOrder(findNextButton, findAllButton);
        QWidget::setTabOrder(findAllButton, caseSensitiveCheckBox);
        QWidget::setTabOrder(caseSensitiveCheckBox, wholeWordsCheckBox);
        QWidget::setTabOrder(wholeWordsCheckBox, closeButton);

        actionFindNext = named(new QAction(bar), "actionFindNext");
        actionFindPrev = named(new QAction(bar), "actionFindPrev");
        actionFindAll = named(new QAction(bar), "actionFindAll");
        // The helpers return the object they were given, which is why they can be nested and
        // assigned in one expression.
        actionCaseSensitive = checkable(named(new QAction(bar), "actionCaseSensitive"));
        actionWholeWords = checkable(named(new QAction(bar), "actionWholeWords"));
        actionUseRegExp = checkable(named(new QAction(bar), "actionUseRegExp"));
        actionReplaceAndFindNext = named(new QAction(bar), "actionReplaceAndFindNext");
        actionReplaceAndFindPrev = named(new QAction(bar), "actionReplaceAndFindPrev");
        actionReplaceAll = named(new QAction(bar), "actionReplaceAll");
        actionFindNextInternal = named(new QAction(bar), "actionFindNextInternal");
        actionFindPrevInternal = named(new QAction(bar), "actionFindPrevInternal");
        actionCancelInternal = named(new QAction(bar), "actionCancelInternal");
        actionWholeCells = checkable(named(new QAction(bar), "actionWholeCells"));
        actionSearchByRows = checkable(named(new QAction(bar), "actionSearchByRows"));
        actionSearchByRows->setChecked(true);
        actionSearchByColumns = checkable(named(new QAction(bar), "actionSearchByColumns"));
        orientationGroup = new QActionGroup(bar);
        // Exclusive also means that triggering the checked action again does not switch it off, so
        // one orientation stays selected.
        orientationGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        orientationGroup->addAction(actionSearchByRows);
        orientationGroup->addAction(actionSearchByColumns);

        // Return and Shift+Return act only in the find field, Esc anywhere in the bar.
        actionFindNextInternal->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        actionFindPrevInternal->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        actionCancelInternal->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut works through the widgets an action has been added to; having the bar as
        // parent is not enough. The actions not added here get working keys once they are added to
        // a widget elsewhere.
        findCombo->addAction(actionFindNextInternal);
        findCombo->addAction(actionFindPrevInternal);
        bar->addAction(actionCancelInternal);

        // Needs all widgets and actions to exist, as it uses their pointers unchecked.
        retranslateUi(bar);
    }

    // Can be called again after a language change. It touches texts, tool tips and shortcuts but
    // leaves the checked states and the contents of the two fields alone.
    void retranslateUi(QWidget* bar)
    {
        bar->setWindowTitle(tr("Find/Replace"));
        findLabel->setText(tr("&Find:"));
        findPrevButton->setText(tr("<"));
        findNextButton->setText(tr("Find >"));
        findAllButton->setText(tr("Find &All"));
        caseSensitiveCheckBox->setText(tr("&Case Sensitive"));
        wholeWordsCheckBox->setText(tr("&Whole Words Only"));
        searchByRowsRadio->setText(tr("Search By Rows"));
        closeButton->setText(tr("X"));
        replaceLabel->setText(tr("&Replace with:"));
        replaceFindButton->setText(tr("R&eplace"));
        replaceAllButton->setText(tr("Rep&lace All"));
        regExpCheckBox->setText(tr("&Use Regular Expressions"));
        wholeCellsCeckBox->setText(tr("Whole Cells Only"));
        searchByColumnsRadio->setText(tr("Search By Columns"));

        // The text carries the & for use in a menu, the tool tip is the plain form. Both keys
        // trigger the action; the first in the list, F3, is the one a menu displays.
        describe(actionFindNext, tr("Find &Next"), tr("Find Next"),
                 {QKeySequence(tr("F3")), QKeySequence(tr("Ctrl+G"))});
        describe(actionFindPrev, tr("Find &Previous"), tr("Find Previous"),
                 {QKeySequence(tr("Shift+F3")), QKeySequence(tr("Ctrl+Shift+G"))});
        describe(actionFindAll, tr("Find &All"), tr("Find All"), {QKeySequence(tr("Ctrl+Shift+F"))});
        describe(actionCaseSensitive, tr("&Case Sensitive"), tr("Case Sensitive"), {});
        describe(actionWholeWords, tr("&Whole Words Only"), tr("Whole Words Only"), {});
        describe(actionUseRegExp, tr("&Use Regular Expressions"), tr("Use Regular Expressions"), {});
        describe(actionReplaceAndFindNext, tr("Replace and Fin&d"), tr("Replace and Find"),
                 {QKeySequence(tr("Ctrl+="))});
        describe(actionReplaceAndFindPrev, tr("Replace and Find Pre&vious"),
                 tr("Replace and Find Previous"), {QKeySequence(tr("Ctrl+-"))});
        describe(actionReplaceAll, tr("Rep&lace All"), tr("Replace All"),
                 {QKeySequence(tr("Ctrl+Shift+H"))});
        // An empty tool tip argument means none is set, so Qt falls back to the action's text.
        describe(actionFindNextInternal, tr("Find Next"), QString(), {QKeySequence(tr("Return"))});
        describe(actionFindPrevInternal, tr("Find Previous"), QString(),
                 {QKeySequence(tr("Shift+Return"))});
        describe(actionCancelInternal, tr("Cancel"), QString(), {QKeySequence(tr("Esc"))});
        describe(actionWholeCells, tr("Whole Cells &Only"), tr("Whole Cells Only"), {});
        describe(actionSearchByRows, tr("Search By Rows"), tr("Search By Rows"), {});
        describe(actionSearchByColumns, tr("Search By Columns"), tr("Search By Columns"), {});
    }

private:
    // The class is not a QObject, so it brings its own tr with a fixed context. Without a matching
    // translation the source text comes back.
    static QString tr(const char* text)
    {
        return QCoreApplication::translate("SearchReplaceWidget", text);
    }
    // Being a template, it returns the exact type it was given, so the result fits the member
    // without a cast.
    template <typename T> static T* named(T* object, const char* name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }
    static QAction* checkable(QAction* action)
    {
        action->setCheckable(true);
        return action;
    }
    static void describe(QAction* action, const QString& text, const QString& toolTip,
                         const QList<QKeySequence>& shortcuts)
    {
        action->setText(text);
        if (!toolTip.isEmpty())
            action->setToolTip(toolTip);
        // Always called, even with an empty list, which removes the action's existing shortcuts. A
        // key assigned elsewhere is therefore lost at the next retranslateUi.
        action->setShortcuts(shortcuts);
    }
};
