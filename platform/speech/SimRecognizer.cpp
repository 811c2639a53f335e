/*
 * Plays phrases from a script in place of recognising sound. The script is one object shared by
 * the whole process and guarded by its own mutex; the recogniser reads it at load, at start and
 * for each recording. Listening turns the phrases into timed calls on the clock, while a
 * recording's phrases go to the sink at once on the calling thread. A search must be selected
 * first, as with a real recogniser, but its phrases do not filter what the script says.
 */
#include "platform/speech/SimRecognizer.h"

#include "platform/core/PerformanceCounter.h"

#include <QFileInfo>

#include <algorithm>

namespace arvella::platform {

void SimSpeechScript::setPhrases(std::vector<ScriptedPhrase> phrases)
{
    std::lock_guard lock(m_mutex);
    m_phrases = std::move(phrases);
}

std::vector<ScriptedPhrase> SimSpeechScript::phrases() const
{
    std::lock_guard lock(m_mutex);
    // A copy is returned, so the caller goes through it without the lock and later changes do not
    // touch it.
    return m_phrases;
}

void SimSpeechScript::setRecordingPhrases(const QString& fileName, std::vector<ScriptedPhrase> phrases)
{
    std::lock_guard lock(m_mutex);
    m_recordingPhrases.insert(fileName, std::move(phrases));
}

std::vector<ScriptedPhrase> SimSpeechScript::recordingPhrases(const QString& fileName) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_recordingPhrases.constFind(fileName);
    // A file without an entry gets the general phrases. An entry with an empty list counts as
    // found, which makes a recording in which nothing is heard.
    return found != m_recordingPhrases.constEnd() ? *found : m_phrases;
}

void SimSpeechScript::setUnknownWords(const QStringList& words)
{
    std::lock_guard lock(m_mutex);
    m_unknownWords.clear();
    for (const QString& word : words)
        m_unknownWords.insert(word.toLower());
}

bool SimSpeechScript::knowsWord(const QString& word) const
{
    std::lock_guard lock(m_mutex);
    // Any word is known unless it is listed; both sides are lowered, so case does not matter.
    return !word.isEmpty() && !m_unknownWords.contains(word.toLower());
}

void SimSpeechScript::setLoadFailure(const QString& failure)
{
    std::lock_guard lock(m_mutex);
    m_loadFailure = failure;
}

QString SimSpeechScript::loadFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_loadFailure;
}

void SimSpeechScript::clear()
{
    std::lock_guard lock(m_mutex);
    m_phrases.clear();
    m_recordingPhrases.clear();
    m_unknownWords.clear();
    m_loadFailure.clear();
}

SimSpeechScript& simSpeechScript()
{
    static SimSpeechScript script;
    return script;
}

SimRecognizer::~SimRecognizer()
{
    // Joins the timed calls, so none is left to run once the object is gone.
    stop();
}

bool SimRecognizer::load(QString& failure)
{
    // Written on success as well: an empty text means that loading worked.
    failure = simSpeechScript().loadFailure();
    return failure.isEmpty();
}

bool SimRecognizer::knowsWord(const QString& word) const
{
    return simSpeechScript().knowsWord(word);
}

bool SimRecognizer::addGrammar(const QString& name, const QStringList& phrases, QString& failure)
{
    if (phrases.isEmpty()) {
        failure = QStringLiteral("rule '%1' has no phrases").arg(name);
        return false;
    }
    // The name may have been dictation before; each name is one kind or the other.
    m_dictation.remove(name);
    m_searches.insert(name, phrases);
    return true;
}

bool SimRecognizer::addDictation(const QString& name, QString&)
{
    m_searches.insert(name, {});
    m_dictation.insert(name);
    return true;
}

void SimRecognizer::removeSearches()
{
    stop();
    m_searches.clear();
    m_dictation.clear();
    m_selected.clear();
    m_hasSelection = false;
}

bool SimRecognizer::select(const QString& name)
{
    if (!m_searches.contains(name))
        return false;
    m_selected = name;
    m_hasSelection = true;
    return true;
}

bool SimRecognizer::start(PhraseSink sink)
{
    if (m_listening)
        return true;
    if (!m_hasSelection)
        return false;
    m_listening = true;
    // Reset before the calls are made, since each is given this signal and stop sets it to call
    // them off.
    m_stop.reset();
    IClock& counter = clock();
    // One reading serves as the origin for the whole script, so the distances between phrases are
    // kept exactly.
    const qint64 start = counter.counts();
    const qint64 frequency = counter.frequency();
    for (const ScriptedPhrase& scripted : simSpeechScript().phrases()) {
        RecognizedPhrase phrase;
        phrase.eventId = scripted.eventId;
        phrase.text = scripted.text;
        phrase.phraseStart = start + scripted.startMs * frequency / 1000;
        // A phrase is not delivered before it starts: with startMs 500 and deliveredMs 0 it comes
        // at 500 ms.
        const qint64 delivery = start + std::max(scripted.deliveredMs, scripted.startMs) * frequency / 1000;
        // Sink and phrase are captured by value because the call runs after this loop's variables
        // are gone.
        m_calls.push_back(counter.callAt(delivery, m_stop, [sink, phrase] {
            if (sink)
                sink(phrase);
        }));
    }
    return true;
}

void SimRecognizer::stop()
{
    if (!m_listening)
        return;
    m_stop.set();
    // Waiting for each call before the list is cleared means that no phrase arrives after stop
    // returns. A sink that called stop would wait for itself.
    for (const std::unique_ptr<IClock::TimedCall>& call : m_calls)
        call->join();
    m_calls.clear();
    m_listening = false;
}

bool SimRecognizer::recognize(const std::vector<qint16>&, const PhraseSink& sink)
{
    return deliverRecorded(simSpeechScript().phrases(), sink);
}

bool SimRecognizer::recognizeRecording(const QString& path, const std::vector<qint16>&, const PhraseSink& sink)
{
    // Only the file's name is looked up, so the folder of the recording makes no difference.
    return deliverRecorded(simSpeechScript().recordingPhrases(QFileInfo(path).fileName()), sink);
}

bool SimRecognizer::deliverRecorded(std::vector<ScriptedPhrase> phrases, const PhraseSink& sink)
{
    if (m_listening || !m_hasSelection)
        return false;
    const qint64 frequency = clock().frequency();
    // Recorded phrases come in order of delivery without waiting; the stable sort keeps the
    // script's order for equal times.
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const ScriptedPhrase& a, const ScriptedPhrase& b) { return a.deliveredMs < b.deliveredMs; });
    for (const ScriptedPhrase& scripted : phrases) {
        // Starts count from 0, the recording's first sample: 1,500 ms at 10,000,000 counts a
        // second is 15,000,000.
        if (sink)
            sink(RecognizedPhrase{scripted.eventId, scripted.text, scripted.startMs * frequency / 1000});
    }
    if (sink)
        sink(RecognizedPhrase{SpeechEvent::EndOfStream, QString(), 0});
    return true;
}

} // namespace arvella::platform
