#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class Ui_SearchReplaceWidget;

// The main window's one find/replace bar. It holds the search text, the replacement and the
// options, offers the find and replace commands as buttons and as actions with shortcuts, and
// colours its find field by whether the last search found anything. It searches nothing itself:
// its command signals go to the current document, whose controller reads the parameters back from
// SearchReplaceWidget::instance(). Mode Data adds whole-cell matching and the search orientation.
class SearchReplaceWidget : public QWidget
{
    Q_OBJECT

public:
    enum Mode
    {
        ScriptMode = 0,
        DataMode = 1,
    };
    Q_ENUM(Mode)

    // Which field open() focuses.
    enum Focus
    {
        FindFocus = 0,
        ReplaceFocus = 1,
    };
    Q_ENUM(Focus)

    // The bar starts hidden, in ScriptMode, with "Search By Rows" checked and the found flag clear.
    // The first bar made is published as instance() until it is destroyed.
    explicit SearchReplaceWidget(QWidget* parent = nullptr);
    ~SearchReplaceWidget() override;

    // The process's bar (the main window's); null while there is none.
    static SearchReplaceWidget* instance();
    // Publishes another bar (or none) as instance().
    static void setInstance(SearchReplaceWidget* bar);

    // What sounds when a search fails: the platform's beep unless a test installs another (null
    // restores the platform's).
    using BeepHandler = void (*)();
    static void setBeepHandler(BeepHandler handler);

    QString searchText() const;
    QString replaceText() const;
    bool isCaseSensitive() const;
    bool isWholeWords() const;
    bool isUseRegExp() const;
    bool isWholeCells() const;
    // Horizontal when searching by rows, Vertical by columns.
    Qt::Orientation searchOrientation() const;

    Mode mode() const { return m_mode; }
    bool isSearchTextFound() const { return m_found; }

    // The commands and options, for the main window's menu. Find next and previous stay enabled
    // with the bar hidden (only a search text is needed); find all and the replace commands need
    // the bar shown.
    QAction* actionFindNext() const;
    QAction* actionFindPrev() const;
    QAction* actionFindAll() const;
    QAction* actionCaseSensitive() const;
    QAction* actionWholeWords() const;
    QAction* actionUseRegExp() const;
    QAction* actionReplaceAndFindNext() const;
    QAction* actionReplaceAndFindPrev() const;
    QAction* actionReplaceAll() const;
    QAction* actionWholeCells() const;
    QAction* actionSearchByRows() const;
    QAction* actionSearchByColumns() const;

public slots:
    // Shows the bar and focuses the replace field (when asked and enabled) or the find field.
    void open(SearchReplaceWidget::Focus focus);
    void open();
    // Fill the fields without emitting the text-changed signals, which follow user edits only.
    void setSearchText(const QString& text);
    void setReplaceText(const QString& text);
    void setCaseSensitive(bool cs);
    void setWholeWords(bool wholeWords);
    void setUseRegExp(bool useRegExp);
    // A failed search beeps and turns the find field yellow; a successful one white.
    void setSearchTextFound(bool found);
    void setWholeCells(bool wholeCells);
    void setSearchOrientation(Qt::Orientation orientation);
    // Emits modeChanged only for a different mode.
    void setMode(SearchReplaceWidget::Mode mode);

signals:
    void canceled();
    void findNext();
    void findPrev();
    void findAll();
    void caseSensitiveToggled(bool checked);
    void wholeWordsToggled(bool checked);
    void useRegExpToggled(bool checked);
    void replaceAndFindNext();
    void replaceAndFindPrev();
    void replaceAll();
    void searchTextChanged(QString text);
    void replaceTextChanged(QString text);
    void wholeCellsToggled(bool checked);
    void searchOrientationChanged(Qt::Orientation orientation);
    void modeChanged(SearchReplaceWidget::Mode mode);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void onSearchByRowsToggled(bool checked);

private:
    // Colours the find field and enables the commands for the text, the visibility and the mode.
    void updateEnabled();

    std::unique_ptr<Ui_SearchReplaceWidget> m_ui;
    bool m_found = false;
    Mode m_mode = ScriptMode;
};
