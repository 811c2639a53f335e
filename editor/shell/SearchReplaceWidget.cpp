/*
 * Wires the find/replace bar so that buttons, shortcuts and option boxes all end in the bar's own
 * signals. The widgets hold the search parameters, which the getters read directly; the class
 * itself keeps just the found flag and the mode. updateEnabled() derives the colour and the
 * enabled state from text, visibility, flag and mode, so whatever changes one of these must call
 * it afterwards. The published bar and the beep handler are shared by the whole process.
 */
#include "editor/shell/SearchReplaceWidget.h"

#include "editor/shell/Ui_SearchReplaceWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace {

// The pointer behind instance(). A QPointer turns null by itself when its widget is destroyed, so
// it cannot dangle even for a bar set through setInstance().
QPointer<SearchReplaceWidget>& publishedBar()
{
    static QPointer<SearchReplaceWidget> bar;
    return bar;
}

// Null means that setSearchTextFound() falls back to the application's beep.
SearchReplaceWidget::BeepHandler beepHandler = nullptr;

// Keeps a checkable action and its button in step, both ways.
void pair(QAction* action, QAbstractButton* button)
{
    // The two connections do not loop: setChecked() emits toggled only when the state really
    // changes, so the echo from the other side stops there.
    QObject::connect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
    QObject::connect(button, &QAbstractButton::toggled, action, &QAction::setChecked);
}

} // namespace

SearchReplaceWidget::SearchReplaceWidget(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui_SearchReplaceWidget>())
{
    Ui_SearchReplaceWidget& ui = *m_ui;
    ui.setupUi(this);
    setVisible(false);

    // Closing merely hides the bar and emits no canceled(); the cancel action below emits
    // canceled() and does not hide the bar itself.
    connect(ui.closeButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui.actionCancelInternal, &QAction::triggered, this, &SearchReplaceWidget::canceled);
    connect(ui.findNextButton, &QPushButton::clicked, this, &SearchReplaceWidget::findNext);
    connect(ui.findPrevButton, &QPushButton::clicked, this, &SearchReplaceWidget::findPrev);
    connect(ui.findAllButton, &QPushButton::clicked, this, &SearchReplaceWidget::findAll);
    connect(ui.caseSensitiveCheckBox, &QCheckBox::toggled, this,
            &SearchReplaceWidget::caseSensitiveToggled);
    connect(ui.wholeWordsCheckBox, &QCheckBox::toggled, this,
            &SearchReplaceWidget::wholeWordsToggled);
    connect(ui.regExpCheckBox, &QCheckBox::toggled, this, &SearchReplaceWidget::useRegExpToggled);
    connect(ui.replaceFindButton, &QPushButton::clicked, this,
            &SearchReplaceWidget::replaceAndFindNext);
    // This command has no button in the bar, so its action is connected straight to the signal;
    // its enabled state comes from updateEnabled().
    connect(ui.actionReplaceAndFindPrev, &QAction::triggered, this,
            &SearchReplaceWidget::replaceAndFindPrev);
    connect(ui.replaceAllButton, &QPushButton::clicked, this, &SearchReplaceWidget::replaceAll);
    // textEdited reports typing but not text set by code, which keeps setSearchText() from
    // emitting searchTextChanged.
    connect(ui.findCombo->lineEdit(), &QLineEdit::textEdited, this,
            &SearchReplaceWidget::searchTextChanged);
    connect(ui.replaceCombo->lineEdit(), &QLineEdit::textEdited, this,
            &SearchReplaceWidget::replaceTextChanged);
    connect(ui.wholeCellsCeckBox, &QCheckBox::toggled, this,
            &SearchReplaceWidget::wholeCellsToggled);

    // Every shortcut goes through its button, so a command acts only while its button is enabled.
    const auto clickOn = [this](QAction* action, QPushButton* button) {
        // animateClick() does nothing on a disabled button and emits clicked after a short delay,
        // so the command signal comes after the trigger has returned. The button is the
        // connection's context object, which ends the connection if the button is destroyed.
        connect(action, &QAction::triggered, button, [button] { button->animateClick(); });
    };
    clickOn(ui.actionFindNext, ui.findNextButton);
    clickOn(ui.actionFindNextInternal, ui.findNextButton);
    clickOn(ui.actionFindPrev, ui.findPrevButton);
    clickOn(ui.actionFindPrevInternal, ui.findPrevButton);
    clickOn(ui.actionFindAll, ui.findAllButton);
    clickOn(ui.actionReplaceAndFindNext, ui.replaceFindButton);
    clickOn(ui.actionReplaceAll, ui.replaceAllButton);

    pair(ui.actionCaseSensitive, ui.caseSensitiveCheckBox);
    pair(ui.actionWholeWords, ui.wholeWordsCheckBox);
    pair(ui.actionUseRegExp, ui.regExpCheckBox);
    pair(ui.actionWholeCells, ui.wholeCellsCeckBox);
    pair(ui.actionSearchByRows, ui.searchByRowsRadio);
    pair(ui.actionSearchByColumns, ui.searchByColumnsRadio);
    // One radio is enough: a switch in either direction toggles the rows radio, and connecting
    // both would report each switch twice.
    connect(ui.searchByRowsRadio, &QRadioButton::toggled, this,
            &SearchReplaceWidget::onSearchByRowsToggled);

    // The rule also follows the find field itself, so that a typed text enables the commands even
    // when the current document never answers a change of the search parameters.
    connect(ui.findCombo, &QComboBox::editTextChanged, this, [this] { updateEnabled(); });

    // A later bar does not displace the published one; that takes setInstance().
    if (!publishedBar())
        publishedBar() = this;
    updateEnabled();
}

// Defined here, where Ui_SearchReplaceWidget is a complete type, as the unique_ptr needs to delete
// it.
SearchReplaceWidget::~SearchReplaceWidget()
{
    // The test keeps the destruction of an unpublished bar from withdrawing another one.
    if (publishedBar() == this)
        publishedBar() = nullptr;
}

SearchReplaceWidget* SearchReplaceWidget::instance()
{
    return publishedBar();
}

void SearchReplaceWidget::setInstance(SearchReplaceWidget* bar)
{
    publishedBar() = bar;
}

void SearchReplaceWidget::setBeepHandler(BeepHandler handler)
{
    beepHandler = handler;
}

QString SearchReplaceWidget::searchText() const
{
    return m_ui->findCombo->currentText();
}

QString SearchReplaceWidget::replaceText() const
{
    return m_ui->replaceCombo->currentText();
}

bool SearchReplaceWidget::isCaseSensitive() const
{
    return m_ui->caseSensitiveCheckBox->isChecked();
}

bool SearchReplaceWidget::isWholeWords() const
{
    return m_ui->wholeWordsCheckBox->isChecked();
}

bool SearchReplaceWidget::isUseRegExp() const
{
    return m_ui->regExpCheckBox->isChecked();
}

bool SearchReplaceWidget::isWholeCells() const
{
    return m_ui->wholeCellsCeckBox->isChecked();
}

Qt::Orientation SearchReplaceWidget::searchOrientation() const
{
    return m_ui->searchByRowsRadio->isChecked() ? Qt::Horizontal : Qt::Vertical;
}

QAction* SearchReplaceWidget::actionFindNext() const { return m_ui->actionFindNext; }
QAction* SearchReplaceWidget::actionFindPrev() const { return m_ui->actionFindPrev; }
QAction* SearchReplaceWidget::actionFindAll() const { return m_ui->actionFindAll; }
QAction* SearchReplaceWidget::actionCaseSensitive() const { return m_ui->actionCaseSensitive; }
QAction* SearchReplaceWidget::actionWholeWords() const { return m_ui->actionWholeWords; }
QAction* SearchReplaceWidget::actionUseRegExp() const { return m_ui->actionUseRegExp; }
QAction* SearchReplaceWidget::actionReplaceAndFindNext() const { return m_ui->actionReplaceAndFindNext; }
QAction* SearchReplaceWidget::actionReplaceAndFindPrev() const { return m_ui->actionReplaceAndFindPrev; }
QAction* SearchReplaceWidget::actionReplaceAll() const { return m_ui->actionReplaceAll; }
QAction* SearchReplaceWidget::actionWholeCells() const { return m_ui->actionWholeCells; }
QAction* SearchReplaceWidget::actionSearchByRows() const { return m_ui->actionSearchByRows; }
QAction* SearchReplaceWidget::actionSearchByColumns() const { return m_ui->actionSearchByColumns; }

void SearchReplaceWidget::open(SearchReplaceWidget::Focus focus)
{
    // Showing comes first: the show event runs updateEnabled(), which enables the replace field if
    // there is a search text. Tested before that, the field of a hidden bar would still be
    // disabled and the focus would go to the find field.
    show();
    if (focus == ReplaceFocus && m_ui->replaceCombo->isEnabled())
        m_ui->replaceCombo->setFocus();
    else
        m_ui->findCombo->setFocus();
}

void SearchReplaceWidget::open()
{
    open(FindFocus);
}

void SearchReplaceWidget::setSearchText(const QString& text)
{
    // Still raises editTextChanged, so updateEnabled() runs and the commands follow the new text.
    m_ui->findCombo->setEditText(text);
}

void SearchReplaceWidget::setReplaceText(const QString& text)
{
    m_ui->replaceCombo->setEditText(text);
}

void SearchReplaceWidget::setCaseSensitive(bool cs)
{
    // Unlike the text setters, the option setters do emit their toggled signal when the value
    // changes.
    m_ui->caseSensitiveCheckBox->setChecked(cs);
}

void SearchReplaceWidget::setWholeWords(bool wholeWords)
{
    m_ui->wholeWordsCheckBox->setChecked(wholeWords);
}

void SearchReplaceWidget::setUseRegExp(bool useRegExp)
{
    m_ui->regExpCheckBox->setChecked(useRegExp);
}

void SearchReplaceWidget::setSearchTextFound(bool found)
{
    // Stored before updateEnabled(), which takes the field's colour from it. The beep sounds on
    // each failed search, even when the previous one failed too.
    m_found = found;
    if (!found) {
        if (beepHandler)
            beepHandler();
        else
            QApplication::beep();
    }
    updateEnabled();
}

void SearchReplaceWidget::setWholeCells(bool wholeCells)
{
    m_ui->wholeCellsCeckBox->setChecked(wholeCells);
}

void SearchReplaceWidget::setSearchOrientation(Qt::Orientation orientation)
{
    // Checks the wanted radio instead of unchecking the other, since the checked button of an
    // exclusive group cannot be unchecked directly.
    if (orientation == Qt::Horizontal)
        m_ui->searchByRowsRadio->setChecked(true);
    else
        m_ui->searchByColumnsRadio->setChecked(true);
}

void SearchReplaceWidget::setMode(SearchReplaceWidget::Mode mode)
{
    if (mode == m_mode)
        return;
    // Set before the signal, so that a receiver calling mode() sees the new value and the widgets
    // already match it.
    m_mode = mode;
    updateEnabled();
    emit modeChanged(mode);
}

void SearchReplaceWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // isVisible() already answers true here, which opens the commands that need a shown bar; in
    // hideEvent() it answers false and they close again.
    updateEnabled();
}

void SearchReplaceWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateEnabled();
}

void SearchReplaceWidget::onSearchByRowsToggled(bool checked)
{
    // Choosing columns unchecks the rows radio, so checked is false and Vertical is sent.
    emit searchOrientationChanged(checked ? Qt::Horizontal : Qt::Vertical);
}

void SearchReplaceWidget::updateEnabled()
{
    Ui_SearchReplaceWidget& ui = *m_ui;
    QPalette palette = ui.findCombo->lineEdit()->palette();
    palette.setColor(QPalette::All, QPalette::Base, m_found ? QColor(Qt::white) : QColor(Qt::yellow));
    ui.findCombo->lineEdit()->setPalette(palette);

    // Example: with "abc" in the field and the bar hidden, hasText is true and commandsOpen false,
    // so find next works while find all does not. With an empty field both are false.
    const bool hasText = !searchText().isEmpty();
    for (QWidget* widget : {static_cast<QWidget*>(ui.findNextButton), static_cast<QWidget*>(ui.findPrevButton)})
        widget->setEnabled(hasText);
    ui.actionFindNext->setEnabled(hasText);
    ui.actionFindPrev->setEnabled(hasText);

    const bool commandsOpen = hasText && isVisible();
    for (QWidget* widget : {static_cast<QWidget*>(ui.findAllButton),
                            static_cast<QWidget*>(ui.replaceFindButton),
                            static_cast<QWidget*>(ui.replaceAllButton),
                            static_cast<QWidget*>(ui.replaceCombo)})
        widget->setEnabled(commandsOpen);
    // The internal find actions need the shown bar, unlike actionFindNext and actionFindPrev
    // above.
    for (QAction* action : {ui.actionFindNextInternal, ui.actionFindPrevInternal, ui.actionFindAll,
                            ui.actionReplaceAndFindNext, ui.actionReplaceAndFindPrev,
                            ui.actionReplaceAll})
        action->setEnabled(commandsOpen);

    // Hiding the data options leaves their checked state alone, so isWholeCells() and
    // searchOrientation() keep answering with the last choice in ScriptMode.
    const bool dataMode = m_mode == DataMode;
    ui.searchByRowsRadio->setVisible(dataMode);
    ui.searchByColumnsRadio->setVisible(dataMode);
    ui.wholeCellsCeckBox->setVisible(dataMode);
    for (QAction* action : {ui.actionSearchByRows, ui.actionSearchByColumns, ui.actionWholeCells})
        action->setEnabled(dataMode);
}
