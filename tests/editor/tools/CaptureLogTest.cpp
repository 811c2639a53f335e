/*
 * Compares the text that CaptureLog makes from capture samples with expected bytes. One helper
 * joins the raw log, a line per sample, the other the event log, a row per pulse number, and a
 * table of cases sends the same samples and masks through both. The masks choose the columns, data
 * bits before status bits, so header and rows have to be built with the same pair. The remaining
 * tests cover the full set of pins and the number format under a foreign locale.
 */
#include "editor/tools/CaptureLog.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>

namespace {

QByteArray rawLog(const CaptureSamples& samples, quint8 dataMask, quint8 statusMask)
{
    QByteArray bytes = CaptureLog::rawHeader(dataMask, statusMask);
    for (const CaptureSample& sample : samples)
        bytes += CaptureLog::rawLine(sample, dataMask, statusMask);
    return bytes;
}

// Unlike the raw lines, the rows need the whole list of samples at once: a pulse takes its onset
// from one sample and its offset from a later one.
QByteArray eventLog(const CaptureSamples& samples, quint8 dataMask, quint8 statusMask)
{
    QByteArray bytes = CaptureLog::eventHeader(dataMask, statusMask);
    for (const QByteArray& row : CaptureLog::eventRows(samples, dataMask, statusMask))
        bytes += row;
    return bytes;
}

struct LogCase
{
    const char* name;
    CaptureSamples samples;
    quint8 dataMask;
    quint8 statusMask;
    QByteArray raw;
    QByteArray events;
};

TEST(CaptureLogTest, WritesBothLogsByteForByte)
{
    // Row n holds pulse n of the captured bits. In the last case d1 pulses at 1 and 3 while s3
    // pulses once, so row 2 ends in three empty cells. A bit still set in the last sample has an
    // onset but no offset or duration.
    const LogCase cases[] = {
        {"one pulse on d0",
         {{0.0123, 0, 0}, {10.5, 1, 0}, {20.25, 0, 0}, {30.0, 0, 0}},
         0x01,
         0x00,
         "time\td0 (p2)\r\n0.0123\t0\r\n10.5000\t1\r\n20.2500\t0\r\n30.0000\t0\r\n",
         "Event\td0 (p2) Onset\td0 (p2) Offset\td0 (p2) Duration\r\n1\t10.5000\t20.2500\t9.7500\r\n"},
        {"both masks 0",
         {{0.0, 0, 0}, {15000.0, 0, 0}},
         0x00,
         0x00,
         "time\r\n0.0000\r\n15000.0000\r\n",
         "Event\r\n"},
        {"set in the first sample, still on at the end",
         {{2.5, 1, 0}, {7.0, 1, 0}},
         0x01,
         0x00,
         "time\td0 (p2)\r\n2.5000\t1\r\n7.0000\t1\r\n",
         "Event\td0 (p2) Onset\td0 (p2) Offset\td0 (p2) Duration\r\n1\t2.5000\t\t\r\n"},
        {"a pulse at time 0",
         {{0.0, 1, 0}, {3.0, 1, 0}, {4.5, 0, 0}, {9.0, 0, 0}},
         0x01,
         0x00,
         "time\td0 (p2)\r\n0.0000\t1\r\n3.0000\t1\r\n4.5000\t0\r\n9.0000\t0\r\n",
         "Event\td0 (p2) Onset\td0 (p2) Offset\td0 (p2) Duration\r\n1\t0.0000\t4.5000\t4.5000\r\n"},
        {"a status pulse at time 0 still on at the end",
         {{0.0, 0, 0x80}, {5.0, 0, 0x80}},
         0x00,
         0x80,
         "time\ts7 (~p11)\r\n0.0000\t1\r\n5.0000\t1\r\n",
         "Event\ts7 (~p11) Onset\ts7 (~p11) Offset\ts7 (~p11) Duration\r\n1\t0.0000\t\t\r\n"},
        {"bits with different pulse counts, data before status",
         {{1.0, 0x02, 0x08}, {2.0, 0x00, 0x00}, {3.0, 0x02, 0x00}, {4.0, 0x00, 0x00}, {5.0, 0, 0}},
         0x02,
         0x08,
         "time\td1 (p3)\ts3 (p15)\r\n1.0000\t1\t1\r\n2.0000\t0\t0\r\n3.0000\t1\t0\r\n4.0000\t0\t0\r\n"
         "5.0000\t0\t0\r\n",
         "Event\td1 (p3) Onset\td1 (p3) Offset\td1 (p3) Duration\ts3 (p15) Onset\ts3 (p15) Offset\t"
         "s3 (p15) Duration\r\n1\t1.0000\t2.0000\t1.0000\t1.0000\t2.0000\t1.0000\r\n"
         "2\t3.0000\t4.0000\t1.0000\t\t\t\r\n"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawLog(c.samples, c.dataMask, c.statusMask), c.raw);
        EXPECT_EQ(eventLog(c.samples, c.dataMask, c.statusMask), c.events);
    }
}

TEST(CaptureLogTest, FullMasksNameEveryPinInColumnOrder)
{
    EXPECT_EQ(CaptureLog::rawHeader(0xFF, 0xF8),
              "time\td0 (p2)\td1 (p3)\td2 (p4)\td3 (p5)\td4 (p6)\td5 (p7)\td6 (p8)\td7 (p9)\ts3 (p15)\t"
              "s4 (p13)\ts5 (p12)\ts6 (p10)\ts7 (~p11)\r\n");
    // 0x81 sets d0 and d7, 0x88 sets s3 and s7, and the time is rounded to four decimals.
    EXPECT_EQ(CaptureLog::rawLine({1523.08712, 0x81, 0x88}, 0xFF, 0xF8),
              "1523.0871\t1\t0\t0\t0\t0\t0\t0\t1\t1\t0\t0\t0\t1\r\n");
}

TEST(CaptureLogTest, TimesIgnoreTheLocale)
{
    const QLocale previous;
    // German writes a decimal comma. The previous default comes back before the comparison, so
    // that later tests do not run under this one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray line = CaptureLog::rawLine({12345.5, 0, 0}, 0, 0);
    QLocale::setDefault(previous);
    EXPECT_EQ(line, "12345.5000\r\n");
}

} // namespace
