#pragma once

#include <QtGlobal>

namespace arvella::platform {

class IClock;

// The simulated display's vertical blanks: blank k falls at phase + k * period on the clock, the
// period being exactly one second / rate. The rate is kept in millihertz, so 59.94 Hz is exact,
// and blank times are computed from k each time (never by adding rounded periods), so they do
// not drift: blank k is at phase + floor(k * 10^10 / rate in mHz) counts.
//
// A rate of 0 (or anything not positive and finite) means the display gives no vertical blank.
// Rates above the clock's rate are held at it (one blank per count).
class SimVBlank
{
public:
    explicit SimVBlank(IClock& clock, double refreshRate = 60.0, qint64 phase = 0);

    // Hz; 0 when there is no vertical blank.
    double refreshRate() const { return double(m_milliHz) / 1000.0; }
    qint64 refreshMilliHz() const { return m_milliHz; }
    void setRefreshRate(double hz);
    qint64 phase() const { return m_phase; }
    void setPhase(qint64 phase) { m_phase = phase; }
    bool hasVBlank() const { return m_milliHz > 0; }

    // The instant of blank index (any integer); phase without vertical blank.
    qint64 vblankTime(qint64 index) const;
    // The index of the first blank strictly after time; -1 without vertical blank.
    qint64 nextVBlankAfter(qint64 time) const;

    // Blocks on the clock until blank index (at once when it has passed) and returns its instant.
    qint64 waitFor(qint64 index);
    // Blocks until the first blank strictly after now and returns its index; -1 at once without
    // vertical blank.
    qint64 wait();

    IClock& clock() const { return m_clock; }

private:
    IClock& m_clock;
    qint64 m_milliHz = 0;
    qint64 m_phase = 0;
};

} // namespace arvella::platform
