// WAV files as the engine reads and writes them: the messages a damaged or missing file gives
// (execution errors outside a build), the files Wave::save writes, and the wave cache that keys
// each file by its canonical path, so that "Tone.wav" and "tone.wav" are two sounds where the file
// system has two files.

#include "engine/devices/Wave.h"
#include "engine/devices/WaveCache.h"
#include "platform/audio/RiffWave.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

namespace arvella {
namespace {

using testing::g_sent;

QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return QByteArray(bytes, 4);
}

// A WAV file of the samples in the format, as the writer makes it.
QByteArray wavFile(const platform::WaveFormat& format, const QByteArray& samples)
{
    QByteArray file;
    EXPECT_EQ(platform::writeWave(format, samples, file), 0u);
    return file;
}

class WaveTest : public testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // "Kind: text" of the messages sent, the file's folder written as "DIR".
    QStringList sent() const
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent)
            texts << message.kindName() + QStringLiteral(": ") + QString(message.text()).replace(m_dir.path(), QStringLiteral("DIR"));
        return texts;
    }

    QTemporaryDir m_dir;
};

TEST_F(WaveTest, DamagedAndMissingFilesGiveTheirMessages)
{
    const QByteArray good = wavFile(platform::WaveFormat::pcm(1, 22050, 16), QByteArray(200, '\x10'));
    QByteArray wrongForm = good;
    wrongForm.replace(8, 4, "AVI ");
    QByteArray huge = good;
    huge.replace(42, 4, le32(0xFFFFFFFFu));
    QByteArray noData = good.left(38);
    noData.replace(4, 4, le32(30));
    struct Case
    {
        const char* what;
        const char* name;
        QByteArray bytes; // null: no file at all
        QStringList messages;
    };
    const Case cases[] = {
        {"a file that is not there", "missing.wav", QByteArray(),
         {"ExecutionError: File error .*missing.wav.*", "ExecutionError: Unable to open file 'DIR/missing.wav'. .+"}},
        {"another RIFF form", "form.wav", wrongForm,
         {"ExecutionError: \"DIR/form.wav\" is not a wav file\\.",
          "ExecutionError: Unable to open file 'DIR/form.wav'\\. The file is no RIFF WAVE file\\."}},
        {"a header cut short", "short.wav", good.left(10),
         {"ExecutionError: Wave File Error 265: Chunk not found\\.\\.  Line \\d+, File devices\\\\Wave",
          "ExecutionError: \"DIR/short.wav\" is not a wav file\\.",
          "ExecutionError: Unable to open file 'DIR/short.wav'\\. The file is too short for a RIFF header\\."}},
        {"no data chunk", "nodata.wav", noData,
         {"ExecutionError: Unable to open file 'DIR/nodata.wav'\\. The file has no \"data\" chunk\\."}},
        // Refused before anything is allocated for it: the process goes on.
        {"a data chunk of 4 GB", "huge.wav", huge,
         {"ExecutionError: \"DIR/huge.wav\" is not a wav file\\.",
          "ExecutionError: Unable to open file 'DIR/huge.wav'\\. The \"data\" chunk declares 4294967295 bytes, but "
          "the file holds 200 after its header\\."}},
        {"a data chunk cut short", "cut.wav", good.left(good.size() - 2),
         {"ExecutionError: \"DIR/cut.wav\" is not a wav file\\.",
          "ExecutionError: Unable to open file 'DIR/cut.wav'\\. The \"data\" chunk declares 200 bytes, but the file "
          "holds 198 after its header\\."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = c.bytes.isNull() ? path(QLatin1String(c.name)) : write(QLatin1String(c.name), c.bytes);
        g_sent.clear();
        Wave wave(nullptr, file);
        EXPECT_FALSE(wave.load(file));
        EXPECT_EQ(wave.dataSize(), 0u);
        const QStringList messages = sent();
        ASSERT_EQ(messages.size(), c.messages.size()) << messages.join(u'\n').toStdString();
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(c.messages.at(i)));
            EXPECT_TRUE(pattern.match(messages.at(i)).hasMatch()) << messages.at(i).toStdString();
        }
    }
}

TEST_F(WaveTest, ARecordingIsSavedAsTheWavFileItIs)
{
    // The voice key's recordings: 16-bit mono at 20050 Hz.
    const platform::WaveFormat format = platform::WaveFormat::pcm(1, 20050, 16);
    QByteArray samples(4010, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = char(i % 251);
    Wave recording(format, samples);
    const QString file = path(QStringLiteral("voicerecord/subject1.wav"));
    QDir().mkpath(path(QStringLiteral("voicerecord")));
    ASSERT_TRUE(recording.save(file));

    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), wavFile(format, samples));
    Wave loaded(nullptr, file);
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.format(), format);
    EXPECT_EQ(loaded.samples(), samples);
    EXPECT_TRUE(g_sent.empty()) << sent().join(u'\n').toStdString();

    // Only PCM is written, silently refused otherwise; a file that cannot be made is reported.
    platform::WaveFormat floating = format;
    floating.formatTag = platform::WaveFormatTag::IeeeFloat;
    EXPECT_FALSE(Wave(floating, samples).save(path(QStringLiteral("float.wav"))));
    EXPECT_TRUE(g_sent.empty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("float.wav"))));
    EXPECT_FALSE(recording.save(path(QStringLiteral("no/such/folder/a.wav"))));
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(g_sent.back().kind(), RuntimeMessageKind::ExecutionError);
}

TEST_F(WaveTest, TheCacheKnowsEachFileByItsCanonicalPath)
{
    const QByteArray shortSound = wavFile(platform::WaveFormat::pcm(1, 8000, 8), QByteArray(80, '\x80'));
    const QByteArray longSound = wavFile(platform::WaveFormat::pcm(1, 8000, 8), QByteArray(800, '\x80'));
    const QString upper = write(QStringLiteral("Tone.wav"), shortSound);
    const QString lower = write(QStringLiteral("tone.wav"), longSound);
    QDir().mkpath(path(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(upper, path(QStringLiteral("link.wav"))));

    EXPECT_NE(WaveCache::keyOf(upper), WaveCache::keyOf(lower));
    EXPECT_EQ(WaveCache::keyOf(path(QStringLiteral("sub/../Tone.wav"))), WaveCache::keyOf(upper));
    EXPECT_EQ(WaveCache::keyOf(path(QStringLiteral("link.wav"))), WaveCache::keyOf(upper));
    EXPECT_EQ(WaveCache::keyOf(QStringLiteral("https://example.org/A.wav")), QStringLiteral("https://example.org/A.wav"));

    WaveCache cache;
    Wave* a = cache.findOrLoad(nullptr, upper);
    Wave* b = cache.findOrLoad(nullptr, lower);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->dataSize(), 80u);
    EXPECT_EQ(b->dataSize(), 800u);
    EXPECT_EQ(cache.findOrLoad(nullptr, path(QStringLiteral("link.wav"))), a) << "one file, read once";
    EXPECT_EQ(cache.size(), 2);

    // A file that failed is tried again next time.
    const QString later = path(QStringLiteral("later.wav"));
    EXPECT_EQ(cache.findOrLoad(nullptr, later), nullptr);
    write(QStringLiteral("later.wav"), shortSound);
    EXPECT_NE(cache.findOrLoad(nullptr, later), nullptr);
}

} // namespace
} // namespace arvella
