#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QDialogButtonBox;
class QPushButton;
class QTextBrowser;
class QTimer;

// Asks the maker's web service whether a newer release exists and shows its answer as a page,
// with a "Download..." button while a newer release is offered. The main window makes one, with
// itself as parent, and reuses it for every check; nothing starts a check by itself.
class UpdaterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpdaterDialog(QWidget* parent);

    // The request: the service's base address (AR4SERVICEHOST, else the maker's) with the path
    // "download/4/checkforupdates.ashx" and the version (AR4UPDATERFORCEVERSION when set, even
    // empty), revision and platform of this program.
    static QUrl requestUrl();

    // How a download address is opened (QDesktopServices::openUrl by default); a test records.
    using Launcher = std::function<bool(const QUrl&)>;
    static void setLauncherForTesting(Launcher launcher);

    // The limits of the service's reply: short, since the check waits on the GUI thread.
    static qint32 connectTimeoutMs();
    static qint32 stallTimeoutMs();

    bool updateAvailable() const { return m_updateAvailable; }
    QUrl downloadUrl() const { return m_downloadUrl; }
    QTextBrowser* textBrowser() const { return m_textBrowser; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }
    QPushButton* downloadButton() const { return m_downloadButton; }

public slots:
    // A check that shows every answer, a failure included.
    void checkForUpdates();
    // A check that shows only an offered update and never a failure.
    void checkForUpdatesInBackground();
    // Opens the offered download address, an http or https one only.
    void launchDownload();

private:
    void check(bool interactive);
    // Shows the page of the answer; false when its template cannot be read.
    bool showAnswer(const QString& version, const QString& revision, const QString& date,
                    const QString& notes);

    QTextBrowser* m_textBrowser = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QTimer* m_timer = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QUrl m_downloadUrl;
    bool m_updateAvailable = false;
};
