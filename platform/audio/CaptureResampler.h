#pragma once

#include <QtGlobal>

#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace arvella::platform {

// Converts a stream of mono 16-bit frames from one rate to another, piece by piece, with
// libsamplerate's fastest band-limited converter. Equal rates pass the frames through untouched.
// The converter keeps the tail of each piece for the next, so a stream cut into pieces of any
// size gives the same frames as one piece.
class CaptureResampler
{
public:
    CaptureResampler(quint32 fromRate, quint32 toRate);
    ~CaptureResampler();
    CaptureResampler(const CaptureResampler&) = delete;
    CaptureResampler& operator=(const CaptureResampler&) = delete;

    quint32 fromRate() const { return m_from; }
    quint32 toRate() const { return m_to; }
    // Whether the converter could be made (it always can for equal rates).
    bool isValid() const { return m_from == m_to || m_state != nullptr; }

    // Converts count frames and appends what comes out to out.
    void process(const qint16* frames, qsizetype count, std::vector<qint16>& out);

    // A whole recording converted at once (its last frames included).
    static std::vector<qint16> convert(const qint16* frames, qsizetype count, quint32 fromRate, quint32 toRate);

private:
    void run(const qint16* frames, qsizetype count, bool last, std::vector<qint16>& out);

    quint32 m_from;
    quint32 m_to;
    SRC_STATE* m_state = nullptr;
    std::vector<float> m_in;
    std::vector<float> m_out;
};

} // namespace arvella::platform
