// The sound stimulus as a script builds it: its settings come from its attributes and properties,
// its files are read while the script is built (a file that cannot be read is the script's error,
// on the element that names it), and a script with sounds asks its run for the sound player.

#include "engine/devices/WaveCache.h"
#include "engine/stimuli/Sound.h"
#include "platform/audio/RiffWave.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

namespace arvella {
namespace {

using testing::StimulusScript;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray wavFile()
{
    QByteArray file;
    platform::writeWave(platform::WaveFormat::pcm(1, 8000, 8), QByteArray(80, '\x80'), file);
    return file;
}

TEST(SoundStimulus, TakesItsSettingsFromAttributesAndProperties)
{
    StimulusScript s;
    writeFile(QDir(s.dir.path()).filePath(QStringLiteral("a.wav")), wavFile());
    ASSERT_TRUE(s.build(QStringLiteral("<values> /p = 2500 </values>\n"
                                       "<sound s> /items = (\"a.wav\") /volume = -600 /pan = values.p\n"
                                       "/erase = false /playthrough = true </sound>\n"
                                       "<sound plain> /items = (\"a.wav\") </sound>\n")))
        << s.messages().join(u'\n').toStdString();
    Sound* sound = s.stimulus<Sound>("s");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->eraseMode(), Stimulus::EraseNone);
    EXPECT_TRUE(sound->playthrough());
    EXPECT_EQ(s.integer(QStringLiteral("sound.s.volume")), -600);
    EXPECT_EQ(s.integer(QStringLiteral("sound.s.pan")), 2500);
    s.run(QStringLiteral("values.p = -40"));
    EXPECT_EQ(s.integer(QStringLiteral("sound.s.pan")), -40) << "an expression, evaluated when read";
    s.run(QStringLiteral("sound.s.volume = -1200"));
    EXPECT_EQ(sound->volume().evaluateInteger(), -1200);

    // Unset: full volume in the centre, stopped at erase, not waited for.
    Sound* plain = s.stimulus<Sound>("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(s.integer(QStringLiteral("sound.plain.volume")), 0);
    EXPECT_EQ(s.integer(QStringLiteral("sound.plain.pan")), 0);
    EXPECT_EQ(plain->eraseMode(), Stimulus::EraseDefault);
    EXPECT_FALSE(plain->playthrough());

    // Both read one file, once, while the script was built.
    EXPECT_EQ(s.script->waveCache().size(), 1);
    EXPECT_NE(s.script->waveCache().find(QDir(s.dir.path()).filePath(QStringLiteral("a.wav"))), nullptr);
    EXPECT_TRUE(s.script->soundRequested());
}

TEST(SoundStimulus, FilesThatCannotBeReadAreTheScriptsErrors)
{
    StimulusScript s;
    writeFile(QDir(s.dir.path()).filePath(QStringLiteral("text.wav")), "just some text, no RIFF at all");
    EXPECT_FALSE(s.build(QStringLiteral("<sound s> /items = (\"missing.wav\", \"text.wav\") </sound>\n")));
    QStringList errors;
    for (const RuntimeMessage& message : testing::g_sent) {
        if (message.kind() != RuntimeMessageKind::ScriptError)
            continue;
        EXPECT_EQ(message.elementName(), QStringLiteral("s"));
        errors << QString(message.text()).replace(s.dir.path(), QStringLiteral("DIR"));
    }
    ASSERT_EQ(errors.size(), 3) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to open file 'DIR/missing.wav'. "))) << errors[0].toStdString();
    EXPECT_EQ(errors[1], QStringLiteral("\"DIR/text.wav\" is not a wav file."));
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("Unable to open file 'DIR/text.wav'. "))) << errors[2].toStdString();
    // Both are listed among the script's media all the same.
    EXPECT_EQ(s.script->referencedPaths().size(), 2);
    EXPECT_EQ(s.script->waveCache().size(), 0);
}

TEST(SoundStimulus, OnlyAScriptWithSoundsAsksForTheSoundPlayer)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<text t> /items = (\"a\") </text>\n")));
    EXPECT_FALSE(s.script->soundRequested());
}

} // namespace
} // namespace arvella
