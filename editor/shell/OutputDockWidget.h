#pragma once

#include "editor/documents/RuntimeMessage.h"
#include "editor/shell/ARDockWidget.h"

class QTextBrowser;

// The output panel: the run's text output, one HTML paragraph per message.
class OutputDockWidget : public ARDockWidget
{
    Q_OBJECT

public:
    explicit OutputDockWidget(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

    // The paragraph of a message: its escaped text, bold for headings, "ERROR" or "WARNING" and
    // the attribute before script errors and warnings, nothing for a data notice.
    static QString formatMessage(const RuntimeMessage& runtimeMessage);

public slots:
    void clear();
    void processMessage(RuntimeMessage runtimeMessage);

private:
    QTextBrowser* m_browser = nullptr;
    // Paragraphs since the last clear; the first goes into the empty document's own block.
    int m_paragraphs = 0;
};
