#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

// Opens the program's help: at a topic, at the table of contents, the index or the full-text search.
// The main window makes one controller, child of the window, and its help menu and context help call
// it. Help asked from a dialog is owned by that dialog's top-level window, so it stays usable while
// the dialog is modal.
//
// The help file is the program's help collection; a topic's target is "<help file>::/html/<topic>".
// The viewer is bound on first use; when it cannot be bound, every call does nothing, silently.
class HelpController : public QObject
{
    Q_OBJECT

public:
    enum Command {
        DisplayTopic = 0,
        DisplayToc = 1,
        DisplayIndex = 2,
        DisplaySearch = 3,
    };

    // What shows the help. `owner` is a top-level window or null (no owner); `target` is the help
    // file path, followed by "::/html/<topic>" for DisplayTopic.
    class IViewer
    {
    public:
        virtual ~IViewer() = default;
        virtual void show(QWidget* owner, Command command, const QString& target) = 0;
    };

    // Binds a viewer for a help file; null when there is none to bind.
    using ViewerBinder = std::unique_ptr<IViewer> (*)(const QString& helpFilePath);

    // The help collection beside the program: its folder followed by "/Arvella.qhc".
    static QString defaultHelpFilePath();

    // The controller becomes a child of the default owner (usually the main window). The viewer is
    // the Qt Help window, bound at first use.
    HelpController(const QString& helpFilePath, QWidget* defaultOwner);
    // The same with another way to bind the viewer (tests pass one that returns a fake).
    HelpController(const QString& helpFilePath, QWidget* defaultOwner, ViewerBinder binder);
    ~HelpController() override;

    QString helpFilePath() const { return m_helpFilePath; }

public slots:
    void showIndex(QWidget* parent);
    void showIndex();
    void showToc(QWidget* parent);
    void showToc();
    void showSearch(QWidget* parent);
    void showSearch();
    // An empty topic shows the start page, html/main.htm.
    void showTopic(const QString& topic, QWidget* parent);
    void showTopic(const QString& topic);
    void showTopic();

private:
    // The top-level window of the given widget, else of the default owner, else null.
    QWidget* ownerFor(QWidget* parent) const;
    void display(QWidget* parent, Command command, const QString& target);

    QString m_helpFilePath;
    QPointer<QWidget> m_defaultOwner;
    ViewerBinder m_binder;
    bool m_bindTried = false;
    std::unique_ptr<IViewer> m_viewer;
};
