#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <vector>

// One recorded state of a parallel port during a capture: the time in ms since the capture
// started (not since its trigger) and the data and status bytes, both already masked.
struct CaptureSample
{
    double time = 0.0;
    quint8 data = 0;
    quint8 status = 0;
};

using CaptureSamples = std::vector<CaptureSample>;

// The two logs of a parallel-port capture, as bytes: tab-separated ASCII lines ending in CR LF,
// times with four decimals and "." whatever the locale. The raw log has a header and one line per
// sample with one field per captured bit (the data bits of the data mask, bit 0 first, then the
// status bits of the status mask); the event log pairs each bit's rising and falling edges into
// pulses and lists onset, offset and duration of the n-th pulse of every bit in row n.
namespace CaptureLog {

// The name of data bit i ("d0 (p2)") and of status bit i ("s7 (~p11)").
QString dataBitName(int bit);
QString statusBitName(int bit);

// "time", then the captured bits' names.
QByteArray rawHeader(quint8 dataMask, quint8 statusMask);
// One raw-log line: the time, then "1" or "0" per captured bit.
QByteArray rawLine(const CaptureSample& sample, quint8 dataMask, quint8 statusMask);

// "Event", then "<name> Onset", "<name> Offset", "<name> Duration" per captured bit.
QByteArray eventHeader(quint8 dataMask, quint8 statusMask);
// The event log's rows after its header, one line each. Data bits 0 to 7 and status bits 3 to 7
// are paired; a pulse still on at the end has its onset and two empty fields, a bit without an
// n-th pulse three empty fields.
QList<QByteArray> eventRows(const CaptureSamples& samples, quint8 dataMask, quint8 statusMask);

} // namespace CaptureLog
