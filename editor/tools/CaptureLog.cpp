/*
 * Formats captured register samples as tab-separated text in two forms: a line per sample with 0
 * or 1 for each masked bit, and a table of pulses with onset, offset and duration. The masks
 * choose the bits; data bits come before status bits, the lowest bit first. eventRows() makes one
 * pass over the samples in list order and pairs each rise of a bit with its next fall. No state
 * outlives a call, so a header and its lines belong together only when the caller passes the same
 * masks.
 */
#include "editor/tools/CaptureLog.h"

#include <array>

namespace CaptureLog {

namespace {

const char* const DataBitNames[8] = {"d0 (p2)", "d1 (p3)", "d2 (p4)", "d3 (p5)",
                                     "d4 (p6)", "d5 (p7)", "d6 (p8)", "d7 (p9)"};
const char* const StatusBitNames[8] = {"s0",       "s1",       "s2",       "s3 (p15)",
                                       "s4 (p13)", "s5 (p12)", "s6 (p10)", "s7 (~p11)"};

// Status bits below this one are never paired into pulses.
constexpr int FirstPairedStatusBit = 3;

QByteArray time4(double ms)
{
    // QByteArray::number ignores the locale: "." and no grouping.
    return QByteArray::number(ms, 'f', 4);
}

QList<QByteArray> capturedNames(quint8 dataMask, quint8 statusMask)
{
    QList<QByteArray> names;
    for (int bit = 0; bit < 8; ++bit) {
        if (dataMask & (1u << bit))
            names << DataBitNames[bit];
    }
    for (int bit = 0; bit < 8; ++bit) {
        if (statusMask & (1u << bit))
            names << StatusBitNames[bit];
    }
    return names;
}

// One paired bit: its register, its bit and where it stands in a row.
struct Channel
{
    bool status = false;
    // A mask, not a bit number: bit 3 is held as 8, ready for the & tests.
    quint8 bit = 0;
    // The onset of the pulse in progress; a flag of its own, since a pulse may start at 0.0.
    bool pending = false;
    double onset = 0.0;
    // Pulses stored so far, which is also the row the next one goes to.
    int pulses = 0;
};

// A pulse in a row: both 0.0 (no pulse) is told apart from a pulse at 0.0 by present.
struct Pulse
{
    bool present = false;
    double onset = 0.0;
    double offset = 0.0;
    bool ended = false;
};

} // namespace

QString dataBitName(int bit)
{
    return bit >= 0 && bit < 8 ? QString::fromLatin1(DataBitNames[bit]) : QString();
}

QString statusBitName(int bit)
{
    return bit >= 0 && bit < 8 ? QString::fromLatin1(StatusBitNames[bit]) : QString();
}

QByteArray rawHeader(quint8 dataMask, quint8 statusMask)
{
    QByteArray line("time");
    for (const QByteArray& name : capturedNames(dataMask, statusMask))
        line += '\t' + name;
    return line + "\r\n";
}

QByteArray rawLine(const CaptureSample& sample, quint8 dataMask, quint8 statusMask)
{
    QByteArray line = time4(sample.time);
    // c doubles from 1 to 128, and the next value, 256, ends the loop. With dataMask 5 and data 4
    // this adds 0 for bit 0 and 1 for bit 2.
    for (unsigned c = 1; c <= 128; c <<= 1) {
        if (dataMask & c)
            line += (sample.data & c) ? "\t1" : "\t0";
    }
    for (unsigned c = 1; c <= 128; c <<= 1) {
        if (statusMask & c)
            line += (sample.status & c) ? "\t1" : "\t0";
    }
    return line + "\r\n";
}

QByteArray eventHeader(quint8 dataMask, quint8 statusMask)
{
    QByteArray line("Event");
    for (const QByteArray& name : capturedNames(dataMask, statusMask))
        line += '\t' + name + " Onset\t" + name + " Offset\t" + name + " Duration";
    return line + "\r\n";
}

QList<QByteArray> eventRows(const CaptureSamples& samples, quint8 dataMask, quint8 statusMask)
{
    // Channels in column order: data bits 0 to 7, then status bits 3 to 7.
    std::vector<Channel> channels;
    for (int bit = 0; bit < 8; ++bit) {
        if (dataMask & (1u << bit))
            channels.push_back(Channel{false, quint8(1u << bit)});
    }
    for (int bit = FirstPairedStatusBit; bit < 8; ++bit) {
        if (statusMask & (1u << bit))
            channels.push_back(Channel{true, quint8(1u << bit)});
    }

    std::vector<std::vector<Pulse>> rows;
    // The n-th pulse of each channel lands in row n whatever its time, so pulses in one row need
    // not coincide. A channel fills its rows without gaps, so the row it needs either exists or is
    // the next to append.
    const auto store = [&](std::size_t column, const Pulse& pulse) {
        Channel& channel = channels[column];
        const auto row = std::size_t(channel.pulses);
        if (row == rows.size())
            rows.emplace_back(channels.size());
        rows[row][column] = pulse;
        ++channel.pulses;
        channel.pending = false;
    };

    // Starting from 0 lets a bit that is already on in the first sample begin its pulse at that
    // sample's time.
    quint8 previousData = 0;
    quint8 previousStatus = 0;
    for (const CaptureSample& sample : samples) {
        for (std::size_t column = 0; column < channels.size(); ++column) {
            Channel& channel = channels[column];
            const quint8 now = channel.status ? sample.status : sample.data;
            const quint8 before = channel.status ? previousStatus : previousData;
            // A bit that is off at 1.0, on at 1.5 and 2.0 and off at 4.0 gives onset 1.5, offset
            // 4.0 and duration 2.5; pending keeps the sample at 2.0 from moving the onset.
            if (now & channel.bit) {
                if (!channel.pending) {
                    channel.pending = true;
                    channel.onset = sample.time;
                }
            } else if (before & channel.bit) {
                store(column, Pulse{true, channel.onset, sample.time, true});
            }
        }
        // Updated after the loop over the columns, since they all compare with the same previous
        // sample.
        previousData = sample.data;
        previousStatus = sample.status;
    }
    // Pulses still on when the capture ended.
    for (std::size_t column = 0; column < channels.size(); ++column) {
        // The previous values now hold the last sample; without samples they are still 0 and no
        // row is made.
        const Channel& channel = channels[column];
        const quint8 last = channel.status ? previousStatus : previousData;
        if ((last & channel.bit) && channel.pending)
            store(column, Pulse{true, channel.onset, 0.0, false});
    }

    QList<QByteArray> lines;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        QByteArray line;
        line.reserve(500);
        line += QByteArray::number(qulonglong(n + 1));
        for (const Pulse& pulse : rows[n]) {
            if (!pulse.present) {
                // A pulse, present or not, adds exactly three tabs, so the columns after it keep
                // their place.
                line += "\t\t\t";
            } else if (!pulse.ended) {
                line += '\t' + time4(pulse.onset) + "\t\t";
            } else {
                line += '\t' + time4(pulse.onset) + '\t' + time4(pulse.offset) + '\t'
                    + time4(pulse.offset - pulse.onset);
            }
        }
        lines << line + "\r\n";
    }
    return lines;
}

} // namespace CaptureLog
