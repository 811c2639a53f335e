#pragma once

#include <QDialog>

class QTextEdit;

// "System Information": the program's version and build, and what the engine's own objects know of
// the machine (the computer object) and the display (the engine's display object, else one made
// for the moment), as one HTML table that "&Copy Info" puts on the clipboard.
class SysInfoDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* VersionText = "4.0.10.0";
    static constexpr int Bits = 64;
    static constexpr const char* BuildNumber = "2663";
    static constexpr const char* BuildDate = "Dec  1 2016";
    static constexpr const char* BuildTime = "16:50:42";

    explicit SysInfoDialog(QWidget* parent);

    // The HTML shown; empty when there was no display object to ask.
    QString infoHtml() const { return m_html; }

    // The text of the "Videosync support" row for a vertical-blank mode.
    static QString verticalBlankModeText(int mode);

public slots:
    void copyInfo();

private:
    // The table, or an empty text when no display object initialises.
    static QString buildInfoHtml();

    QTextEdit* m_infoView = nullptr;
    QString m_html;
};
