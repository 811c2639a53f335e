/*
 * Feeds mono 16-bit frames through a libsamplerate state in pieces of up to 4096, as floats, and
 * appends the result to the caller's vector. The streaming and the one-shot entry points share one
 * loop; just the one-shot one marks the end of input, which flushes the tail the state otherwise
 * holds back for the next piece.
 */
#include "platform/audio/CaptureResampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace arvella::platform {

namespace {

// Frames converted per call of the library, to keep its buffers small.
constexpr qsizetype Piece = 4096;

} // namespace

CaptureResampler::CaptureResampler(quint32 fromRate, quint32 toRate) : m_from(fromRate), m_to(toRate)
{
    // No state is made here: equal rates are copied by run, and a single zero rate makes run
    // append nothing.
    if (m_from == m_to || m_from == 0 || m_to == 0)
        return;
    int error = 0;
    m_state = src_new(SRC_SINC_FASTEST, 1, &error);
}

CaptureResampler::~CaptureResampler()
{
    if (m_state != nullptr)
        src_delete(m_state);
}

void CaptureResampler::process(const qint16* frames, qsizetype count, std::vector<qint16>& out)
{
    run(frames, count, false, out);
}

std::vector<qint16> CaptureResampler::convert(const qint16* frames, qsizetype count, quint32 fromRate,
                                              quint32 toRate)
{
    CaptureResampler resampler(fromRate, toRate);
    std::vector<qint16> out;
    resampler.run(frames, count, true, out);
    return out;
}

void CaptureResampler::run(const qint16* frames, qsizetype count, bool last, std::vector<qint16>& out)
{
    if (m_from == m_to) {
        out.insert(out.end(), frames, frames + count);
        return;
    }
    if (m_state == nullptr)
        return;
    // Output frames per input frame: 48000 to 16000 gives 1/3, so a full piece of 4096 gets
    // ceil(1365.33) + 256 = 1622 places in m_out.
    const double ratio = double(m_to) / double(m_from);
    qsizetype done = 0;
    do {
        const qsizetype piece = std::min(Piece, count - done);
        // A count of 0 still makes one pass, so that convert can flush; one element keeps data()
        // from being null.
        m_in.resize(size_t(std::max<qsizetype>(piece, 1)));
        src_short_to_float_array(frames + done, m_in.data(), int(piece));
        const bool end = last && done + piece >= count;
        // Room for the piece's frames and what the converter kept from before.
        m_out.resize(size_t(std::ceil(double(piece) * ratio)) + 256);
        SRC_DATA data{};
        data.data_in = m_in.data();
        data.input_frames = long(piece);
        data.src_ratio = ratio;
        data.end_of_input = end ? 1 : 0;
        // One call may leave input unused, so the next goes on from the first unused frame.
        for (;;) {
            data.data_out = m_out.data();
            data.output_frames = long(m_out.size());
            if (src_process(m_state, &data) != 0)
                return;
            const size_t produced = size_t(data.output_frames_gen);
            const size_t at = out.size();
            out.resize(at + produced);
            src_float_to_short_array(m_out.data(), out.data() + at, int(produced));
            data.data_in += data.input_frames_used;
            data.input_frames -= data.input_frames_used;
            // Done with the piece once it is used up and, at the end, nothing more comes out.
            if (data.input_frames == 0 && (!end || produced == 0))
                break;
        }
        done += piece;
    } while (done < count);
}

} // namespace arvella::platform
