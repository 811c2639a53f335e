#pragma once

#include "engine/devices/SpeechEngineBase.h"
#include "platform/audio/IAudioCapture.h"
#include "platform/speech/ISpeechRecognizer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <memory>

class QWidget;

namespace arvella {

class RunContext;

// The run's speech recogniser (platform::ISpeechRecognizer: pocketsphinx, or the simulated one):
// one rule per trial made from its spoken responses (the trial's qualified name names it), or
// dictation; the trial's rule is active while the trial runs, and the recogniser listens while its
// response window is open. Every phrase heard becomes a message 1124 on the run queue (wParam the
// event id, the text an owned copy), unless it began before the window opened; its latency is the
// ms from the window's start to the phrase's start, both whole clock readings.
//
// The recogniser hears the run's sound input (platform::sharedAudioCapture, shared with the voice
// key) at 16 kHz from the window's start while it listens; the capture opens with the first window.
//
// Words the recogniser's dictionary lacks are reported once each when the rules are made, and the
// phrases that hold them are left out of their rule. In the simulated run modes the recogniser is
// not started: the monkey answers instead.
class SpeechEngine final : public SpeechEngineBase
{
public:
    // The message that the recogniser cannot be had; %1 says what failed.
    static const QString LoadFailedFormat;

    SpeechEngine(RunContext& context, std::unique_ptr<platform::ISpeechRecognizer> recognizer);
    ~SpeechEngine() override;
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // The run's engine (observing), or null.
    static SpeechEngine* instance();

    // Loads the recogniser, then the rules of the current script (loadGrammars).
    bool initialize() override;
    // Loads the recogniser only, for a tool that makes its own rule (addRule) and recognises
    // files: nothing is heard live, so no result reaches the run queue. False after reporting why.
    bool loadRecognizer();
    void markStartTime() override;
    qint64 lastLatency() const override { return m_lastLatency.load(); }
    bool startRecognition() override;
    bool stopRecognition() override;
    bool activateRule(const QString& name) override;
    bool deactivateRule(const QString& name) override;
    bool flush() override;

    // The rules of the current script by its defaults' recognition mode; true without a script.
    bool loadGrammars();
    // Replaces every rule by one named name of the text's lines (empty lines add nothing); a text
    // without lines makes name (and the empty name) dictation instead.
    bool addRule(const QString& name, const QString& text);
    // Recognises a WAV file with the rule (empty: dictation): text is the last phrase heard, "?"
    // when none was.
    bool recognizeWaveFile(const QString& path, const QString& ruleName, QString& text);
    // Opens the microphone check: the live input level against the voice-key threshold. True when
    // it opened.
    bool showMicrophoneTraining(QWidget* parent);
    // pocketsphinx trains no voice: nothing is shown; false.
    bool showUserTraining(QWidget* parent);

    // Audio for the recogniser while it listens (16 kHz mono; the first sample's clock reading).
    void pushAudio(const qint16* samples, qsizetype count, qint64 firstSampleStamp);

    // The message that the recogniser cannot be had, naming what failed.
    void reportLoadFailure(const QString& failure) const;

    platform::ISpeechRecognizer& recognizer() const { return *m_recognizer; }
    // The rule the next window listens with; empty for none (or dictation when isRuleActive).
    const QString& activeRule() const { return m_activeRule; }
    bool isRuleActive() const { return m_ruleActive; }

    // ms from the start reading to the phrase's start reading, both whole readings of a clock of
    // the frequency (truncated).
    static qint64 phraseLatency(qint64 startCount, qint64 phraseStart, qint64 frequency);

private:
    // Adds the rule with the phrases whose words the dictionary knows (none when no phrase is
    // left); false when the recogniser refuses it (reported).
    bool addRulePhrases(const QString& name, const QStringList& phrases);
    bool addDictation(const QString& name);
    // Opens the sound input (once) and starts the recogniser's share of it at the window's start.
    bool startListening();
    void stopListening();
    // On the recogniser's thread: a phrase heard while listening.
    void onRecognition(const platform::RecognizedPhrase& phrase);
    // The phrase as the active rule spells it ("Red" for "red"); the heard text when none matches.
    QString ruleSpelling(const QString& heard) const;
    void reportSpeechError(int line, const QString& detail) const;

    RunContext& m_context;
    std::unique_ptr<platform::ISpeechRecognizer> m_recognizer;
    std::shared_ptr<platform::IAudioCapture> m_capture;
    platform::IAudioCapture::ConsumerId m_consumer = 0;
    QString m_activeRule;
    bool m_ruleActive = false;
    // The phrases of each rule as the script wrote them; changed only while not listening.
    QHash<QString, QStringList> m_rulePhrases;
    // Words reported missing from the dictionary during this run.
    QSet<QString> m_reportedWords;
    std::atomic<qint64> m_startCount{0};
    std::atomic<qint64> m_lastLatency{0};
};

} // namespace arvella
