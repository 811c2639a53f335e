/*
 * Holds the format and samples of one WAV file, filled either by load from a file or by the
 * constructor from a recording, and written out again by save. Reading and writing the RIFF
 * structure is left to the platform functions, whose failure codes are turned into reports here.
 * play works apart from the samples in memory: it gives the file name to the sound player.
 */
#include "engine/devices/Wave.h"

#include "engine/devices/SoundPlayerBase.h"
#include "engine/devices/WaveFileErrors.h"
#include "engine/files/Path.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/model/Element.h"
#include "platform/audio/RiffWave.h"
#include "platform/core/PerformanceCounter.h"

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);
const QLatin1String UnableToOpen{"Unable to open file '%1'. %2"};
const QLatin1String NotAWavFile{"\"%1\" is not a wav file."};
const QLatin1String WaveFileError{"Wave File Error %1: %2. \nLine %3, File %4"};

// How long a synchronous play sleeps between its looks at the sound.
constexpr qint64 PlayPollMs = 1000;

} // namespace

Wave::Wave(Element* owner, const QString& fileName) : m_owner(owner), m_fileName(fileName) {}

Wave::Wave(const platform::WaveFormat& format, const QByteArray& samples) : m_format(format), m_samples(samples)
{
    if (m_format.formatTag == platform::WaveFormatTag::Pcm)
        m_format.extra.clear();
}

Wave::~Wave() = default;

QString Wave::waveFileErrorReport(quint32 code, qint32 line)
{
    return QString(WaveFileError).arg(QString::number(code), waveFileErrorText(code), QString::number(line), Source);
}

void Wave::report(const QString& text) const
{
    // Both conditions are needed: a Wave made from a recording has no owner, and once the script
    // is built even an owned Wave reports an execution error.
    if (m_owner != nullptr && reports::scriptIsBuilding())
        m_owner->reportError(text);
    else
        notifyExecutionError(text);
}

bool Wave::load(const QString& fileName)
{
    m_fileName = fileName;
    // Reads the error detail at the moment it is called, so the detail must be set or cleared
    // before each call.
    const auto unableToOpen = [this, &fileName] {
        report(QString(UnableToOpen).arg(fileName, reports::lastErrorDetail()));
        return false;
    };
    // An empty name fails without a report.
    if (fileName.isEmpty())
        return false;

    // The whole file, by its kind of path.
    QByteArray file;
    const PathKind kind = Path::kind(fileName);
    if (kind != PathKind::Local && kind != PathKind::Unc && kind != PathKind::Ftp && kind != PathKind::Http
        && kind != PathKind::Https) {
        // Nothing was tried for this kind of path, so a detail left by an earlier failure must not
        // appear in the report.
        reports::clearLastErrorDetail();
        return unableToOpen();
    }
    if (!Path::fetch(file, fileName))
        return unableToOpen();

    platform::WaveFormat format;
    QByteArray samples;
    const platform::WaveReadResult result = platform::readWave(file, format, samples);
    switch (result.failure) {
    case platform::WaveReadResult::Failure::None:
        // Format and samples are replaced only here, so a failed load leaves the earlier ones in
        // place, though m_fileName has already changed.
        m_format = format;
        m_samples = samples;
        return true;
    case platform::WaveReadResult::Failure::Format:
        if (result.errorCode != 0)
            report(waveFileErrorReport(result.errorCode, __LINE__));
        report(QString(NotAWavFile).arg(fileName));
        break;
    case platform::WaveReadResult::Failure::DataTooLarge:
        // Refused before any of it is allocated: the file cannot hold what it declares.
        report(QString(NotAWavFile).arg(fileName));
        break;
    case platform::WaveReadResult::Failure::NoData:
        break;
    }
    reports::setLastErrorDetail(result.detail);
    return unableToOpen();
}

bool Wave::save(const QString& path)
{
    QByteArray file;
    const quint32 error = platform::writeWave(m_format, m_samples, file);
    if (error == platform::RiffError::Unspecified)
        return false;
    if (error != 0) {
        report(waveFileErrorReport(error, __LINE__));
        return false;
    }
    return Path::writeLocalFile(path, file);
}

bool Wave::play(SoundPlayerBase& player)
{
    quint32 id = 0;
    bool result = false;
    if (player.loadSound(id, m_fileName, 0, 0) && player.play(id)) {
        platform::IClock& clock = platform::clock();
        do {
            // The sleep is given in clock counts: 1000 ms times the frequency over 1000 is one
            // second. As it precedes the first look, a sound of 2.3 s is noticed as ended after
            // about 3 s.
            clock.sleepFor(PlayPollMs * clock.frequency() / 1000);
        } while (player.isPlaying(id));
        result = player.stop(id);
    }
    // A sound that was loaded but would not play has an id as well, and is unloaded here.
    if (id != 0)
        player.unloadSound(id);
    return result;
}

} // namespace arvella
