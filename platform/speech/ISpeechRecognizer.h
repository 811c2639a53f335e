#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace arvella::platform {

// The event ids a recogniser reports its phrases under (the engine's message 1124 carries them).
namespace SpeechEvent {
inline constexpr qint32 EndOfStream = 34;
inline constexpr qint32 Recognition = 38;
inline constexpr qint32 Hypothesis = 39;
} // namespace SpeechEvent

// One phrase a recogniser heard: the final result of an utterance (Recognition), a guess while
// it is still going on (Hypothesis), or the end of a decoded recording (EndOfStream, no text).
struct RecognizedPhrase
{
    qint32 eventId = SpeechEvent::Recognition;
    QString text;
    // The clock reading (IClock counts) at which the phrase's first word begins, worked out from
    // the stamps of the audio that carried it.
    qint64 phraseStart = 0;
};

// Receives the phrases: on the recogniser's own thread while it listens, on the caller's during
// recognize.
using PhraseSink = std::function<void(const RecognizedPhrase&)>;

// A speech recogniser: named searches (a grammar of phrases, or dictation over a language model),
// one of them selected; while started it decodes the 16 kHz mono audio pushed to it on a thread
// of its own and hands every phrase to the sink. Searches are changed only while it is stopped.
class ISpeechRecognizer
{
public:
    // The rate of the audio pushed to a recogniser.
    static constexpr int SampleRate = 16000;

    virtual ~ISpeechRecognizer() = default;

    // The recogniser's name as messages give it ("PocketSphinx").
    virtual QString name() const = 0;
    // Loads the acoustic model and the dictionary; false with what failed in failure.
    virtual bool load(QString& failure) = 0;
    // Whether the dictionary holds the word (in any case).
    virtual bool knowsWord(const QString& word) const = 0;
    // A search under name that hears exactly one of the phrases (words separated by blanks, every
    // word one the dictionary knows); it replaces a search of that name. False with the reason.
    virtual bool addGrammar(const QString& name, const QStringList& phrases, QString& failure) = 0;
    // A search under name that takes any words of the language model. False with the reason.
    virtual bool addDictation(const QString& name, QString& failure) = 0;
    // Forgets every search.
    virtual void removeSearches() = 0;
    virtual bool hasSearch(const QString& name) const = 0;
    // The search the next start listens with; false for a name without a search.
    virtual bool select(const QString& name) = 0;

    // Starts listening with the selected search; false when none is selected.
    virtual bool start(PhraseSink sink) = 0;
    // Stops listening: the audio not decoded yet and an utterance not finished go.
    virtual void stop() = 0;
    virtual bool isListening() const = 0;
    // Audio for the listening recogniser: count samples, the first one captured at the clock
    // reading firstSampleStamp. Ignored while it does not listen. Any thread.
    virtual void pushAudio(const qint16* samples, qsizetype count, qint64 firstSampleStamp) = 0;
    // Whether it hears the pushed audio at all (a simulated recogniser does not, and needs no
    // sound input).
    virtual bool hearsAudio() const { return true; }

    // Decodes a whole recording with the selected search on the calling thread (the first sample
    // at clock reading 0): every phrase goes to the sink, then an EndOfStream. False when no
    // search is selected or the recogniser listens.
    virtual bool recognize(const std::vector<qint16>& samples, const PhraseSink& sink) = 0;
    // The same for the recording in the file at path, whose samples are given: a recogniser that
    // hears audio decodes them; the simulated one answers by the file's name.
    virtual bool recognizeRecording(const QString& path, const std::vector<qint16>& samples, const PhraseSink& sink)
    {
        Q_UNUSED(path);
        return recognize(samples, sink);
    }
};

} // namespace arvella::platform
