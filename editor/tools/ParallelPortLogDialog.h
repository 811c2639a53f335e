#pragma once

#include "editor/tools/ParallelCapture.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QSharedPointer>

#include <functional>

class DragUrlLabel;
class ParallelPortLogThread;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace arvella {
class ParallelPort;
}

// The parallel-port capture dialog: records every change of the chosen data and status bits of
// one port for a set time, optionally after a trigger bit, on a thread of its own; then writes the
// raw log and the event log (CaptureLog), shows both as links that can be clicked or dragged,
// reports them to the message panel and proposes the next file name. Opened by the port monitor,
// which hands it its port; Accepted means "&Open" was used.
class ParallelPortLogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ParallelPortLogDialog(QWidget* parent = nullptr);
    ~ParallelPortLogDialog() override;

    void setPort(const QSharedPointer<arvella::ParallelPort>& port) { m_port = port; }
    void setPortNumber(int portNumber) { m_portNumber = portNumber; }
    void setBaseAddress(int address) { m_baseAddress = address; }
    int portNumber() const { return m_portNumber; }
    int baseAddress() const { return m_baseAddress; }
    // The local date and time that file names are stamped with (tests fix it).
    void setNowSource(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The clock of the next captures (the performance counter by default).
    void setCaptureClock(CaptureClock clock) { m_captureClock = std::move(clock); }
    // The capture thread while one exists.
    ParallelPortLogThread* captureThread() const;

    quint8 dataMask() const { return m_dataMask; }
    quint8 statusMask() const { return m_statusMask; }
    quint8 dataTriggerMask() const { return m_dataTriggerMask; }
    quint8 statusTriggerMask() const { return m_statusTriggerMask; }

    // The next file name: a fresh stamped name in the last-used folder, or the current one with
    // its date stamp brought up to now (a counter added within the same minute).
    void prepareNextLogFileName();

public slots:
    void browse();
    void startRecording();
    void stopRecording();
    // Stops a capture, stores the settings and rejects the dialog (the monitor stays open).
    void close();
    // Opens the logs written as documents and accepts the dialog.
    void openLog();
    void updateUI();

    void done(int result) override;

private slots:
    void captureComplete(bool success);
    void triggerChanged(int index);
    void resetMaskRow(int row);
    void linkActivated(const QString& link);

private:
    void setupUi();
    bool openPortAndFiles();
    // Ends a capture in progress, then switches data input off and closes the port when this
    // dialog switched it on and opened it.
    void stopCapture();
    void readMasksFromTable();
    void showMasksInTable();
    void saveSettings();
    void loadSettings();
    bool confirmOverwrite(const QString& path);
    void reportStartFailure(const QString& text);
    bool writeLine(QFile& file, const QByteArray& line);
    bool writeSample(const CaptureSample& sample);
    bool writeEventLogHeader();
    bool writeEventLog(const CaptureSamples& samples);
    void showLink(DragUrlLabel* label, const QString& path, const QString& prefix);
    QDateTime now() const;

    // The form.
    QLineEdit* m_logFileLineEdit = nullptr;
    QPushButton* m_browsePushButton = nullptr;
    QSpinBox* m_timeoutSpinBox = nullptr;
    QComboBox* m_triggerComboBox = nullptr;
    QTableWidget* m_tableWidget = nullptr;
    QPushButton* m_recordPushButton = nullptr;
    QPushButton* m_stopPushButton = nullptr;
    QPushButton* m_openLogPushButton = nullptr;
    QPushButton* m_closePushButton = nullptr;
    QGroupBox* m_resultsGroupBox = nullptr;
    DragUrlLabel* m_logFileLabel = nullptr;
    QLabel* m_eventLogFileLabelLabel = nullptr;
    DragUrlLabel* m_eventLogFileLabel = nullptr;

    QSharedPointer<arvella::ParallelPort> m_port;
    int m_portNumber = 0;
    int m_baseAddress = 0;
    QDateTime m_lastLogDate;
    int m_nameCounter = 0;
    QFile m_rawLog;
    QFile m_eventLog;
    QPointer<ParallelPortLogThread> m_captureThread;
    quint8 m_dataMask = 0xFF;
    quint8 m_statusMask = 0xF8;
    quint8 m_dataTriggerMask = 0;
    quint8 m_statusTriggerMask = 0;

    // The masks of the capture in progress or last run: the trigger list stays usable during a
    // capture and may change the dialog's masks meanwhile.
    quint8 m_captureDataMask = 0xFF;
    quint8 m_captureStatusMask = 0xF8;
    // What this dialog did to the port, so that it is undone once.
    bool m_portOpened = false;
    bool m_inputEnabled = false;
    // The logs of the last capture that were written whole.
    bool m_rawLogWritten = false;
    bool m_eventLogWritten = false;
    std::function<QDateTime()> m_now;
    CaptureClock m_captureClock = performanceClock();
};
