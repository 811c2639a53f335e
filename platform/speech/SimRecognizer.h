#pragma once

#include "platform/core/IClock.h"
#include "platform/core/WaitSignal.h"
#include "platform/speech/ISpeechRecognizer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace arvella::platform {

// A phrase the simulated participant says in every response window the simulated recogniser
// listens in: its text and event id, the ms after the start of listening at which it begins, and
// the ms after that start at which the recogniser hands it on (not before its start).
struct ScriptedPhrase
{
    QString text;
    qint32 eventId = SpeechEvent::Recognition;
    qint64 startMs = 0;
    qint64 deliveredMs = 0;
};

// What the simulated recognisers of the process do: the phrases of every listening and the faults
// to inject. Tests set it before a run and clear it after. Any thread.
class SimSpeechScript
{
public:
    void setPhrases(std::vector<ScriptedPhrase> phrases);
    std::vector<ScriptedPhrase> phrases() const;
    // Words the simulated dictionary lacks (every other word is known).
    void setUnknownWords(const QStringList& words);
    bool knowsWord(const QString& word) const;
    // The phrases recognised in a recording by its file name (no folder; letter case counts),
    // instead of those of setPhrases; an empty list hears nothing.
    void setRecordingPhrases(const QString& fileName, std::vector<ScriptedPhrase> phrases);
    // The phrases of a recording: its own when set, else those of every listening.
    std::vector<ScriptedPhrase> recordingPhrases(const QString& fileName) const;
    // Loading fails with this text of what failed (empty: it succeeds).
    void setLoadFailure(const QString& failure);
    QString loadFailure() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<ScriptedPhrase> m_phrases;
    QHash<QString, std::vector<ScriptedPhrase>> m_recordingPhrases;
    QSet<QString> m_unknownWords;
    QString m_loadFailure;
};

// The process's script of simulated speech.
SimSpeechScript& simSpeechScript();

// The simulated recogniser: hears no audio; while it listens it hands on the phrases of the
// script on the clock, each at its delivery instant. It keeps the searches it was given, so that
// tests can see the grammars a run made.
class SimRecognizer final : public ISpeechRecognizer
{
public:
    SimRecognizer() = default;
    ~SimRecognizer() override;

    QString name() const override { return QStringLiteral("PocketSphinx"); }
    bool load(QString& failure) override;
    bool knowsWord(const QString& word) const override;
    bool addGrammar(const QString& name, const QStringList& phrases, QString& failure) override;
    bool addDictation(const QString& name, QString& failure) override;
    void removeSearches() override;
    bool hasSearch(const QString& name) const override { return m_searches.contains(name); }
    bool select(const QString& name) override;
    bool start(PhraseSink sink) override;
    void stop() override;
    bool isListening() const override { return m_listening; }
    void pushAudio(const qint16*, qsizetype, qint64) override {}
    bool hearsAudio() const override { return false; }
    bool recognize(const std::vector<qint16>& samples, const PhraseSink& sink) override;
    // The phrases the script gives the recording's file name, at once.
    bool recognizeRecording(const QString& path, const std::vector<qint16>& samples, const PhraseSink& sink) override;

    // The phrases of a grammar search (empty for dictation or none), and whether name is dictation.
    QStringList grammar(const QString& name) const { return m_searches.value(name); }
    bool isDictation(const QString& name) const { return m_dictation.contains(name); }
    QString selected() const { return m_selected; }
    // Whether a search is selected (dictation may have the empty name).
    bool hasSelection() const { return m_hasSelection; }

private:
    QHash<QString, QStringList> m_searches;
    QSet<QString> m_dictation;
    // Hands the phrases on at once, in delivery order, then the end of the stream.
    bool deliverRecorded(std::vector<ScriptedPhrase> phrases, const PhraseSink& sink);

    QString m_selected;
    bool m_hasSelection = false;
    bool m_listening = false;
    WaitSignal m_stop;
    std::vector<std::unique_ptr<IClock::TimedCall>> m_calls;
};

} // namespace arvella::platform
