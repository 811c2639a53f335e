/*
 * Turns what the recogniser hears during a response window into messages on the run queue, spelled
 * as the script spells them. initialize loads the recogniser and builds its searches; activateRule
 * then picks one, and startRecognition opens the window with it. Captured audio goes through
 * pushAudio to the recogniser, which calls back onRecognition with its phrases. The window's start
 * and the last latency are atomics because that callback runs on another thread than the run's.
 * recognizeWaveFile takes a separate path: it returns its text to the caller and posts nothing.
 */
#include "engine/native/devices/SpeechEngine.h"
#include "engine/native/devices/Input.h"
#include "engine/native/devices/MicrophoneCheck.h"

#include "engine/devices/InputDevice.h"
#include "engine/flow/Trial.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "platform/audio/RiffWave.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/speech/RecognizerAudio.h"
#include "platform/speech/SpeechRecognizer.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

#include <QFile>
#include <QRegularExpression>

namespace arvella {

namespace {

// Observes the engine made last and owns nothing.
SpeechEngine* g_instance = nullptr;

const QString Source = reports::sourceName(__FILE__);

// The code a failure of ours is reported under: the nearest the speech interface had, E_FAIL.
constexpr qint32 SpeechFailure = qint32(0x80004005u);

// Rules of spoken responses, and dictation for every trial.
constexpr qint32 RulesMode = 2;
constexpr qint32 DictationMode = 1;

// Only these two device kinds get a rule; loadGrammars passes over other trials even when they
// list spoken words.
bool takesSpokenAnswers(const Trial& trial)
{
    const int device = trial.inputDevice().kind;
    return device == InputDeviceSpeech || device == InputDeviceVoice;
}

} // namespace

const QString SpeechEngine::LoadFailedFormat = QStringLiteral(
    "Failed to load the %1 Speech Recognition Engine. Make sure the engine is installed.\nInternal error message: %2");

SpeechEngine::SpeechEngine(RunContext& context, std::unique_ptr<platform::ISpeechRecognizer> recognizer)
    : m_context(context), m_recognizer(std::move(recognizer))
{
    // A later engine replaces an earlier one here, which is why the destructor compares before it
    // clears.
    g_instance = this;
    setResponseText(QStringLiteral("0"));
}

SpeechEngine::~SpeechEngine()
{
    // The capture is shared and can outlive this engine, and its consumer callback holds this.
    // Stopping and then removing the consumer keeps the capture from calling into a destroyed
    // object.
    stopListening();
    if (m_capture)
        m_capture->removeConsumer(m_consumer);
    if (g_instance == this)
        g_instance = nullptr;
}

SpeechEngine* SpeechEngine::instance()
{
    return g_instance;
}

qint64 SpeechEngine::phraseLatency(qint64 startCount, qint64 phraseStart, qint64 frequency)
{
    return Input::countsToMs(startCount, phraseStart, frequency);
}

void SpeechEngine::reportSpeechError(int line, const QString& detail) const
{
    // The code prints as a signed number, so a report starts with "Speech Error -2147467259:
    // Speech Error (...)".
    notifyExecutionError(QStringLiteral("Speech Error %1: %2. \nLine %3, File %4")
                             .arg(SpeechFailure)
                             .arg(QStringLiteral("Speech Error (%1)").arg(detail))
                             .arg(line)
                             .arg(Source));
}

void SpeechEngine::reportLoadFailure(const QString& failure) const
{
    // Both placeholders are filled in one call, so a percent sign and digit inside the
    // recogniser's name stay plain text.
    notifyExecutionError(LoadFailedFormat.arg(m_recognizer->name(), failure));
}

bool SpeechEngine::initialize()
{
    // The order matters: addRulePhrases asks the loaded recogniser which words it knows.
    return loadRecognizer() && loadGrammars();
}

bool SpeechEngine::loadRecognizer()
{
    QString failure;
    if (!m_recognizer->load(failure)) {
        reportLoadFailure(failure);
        return false;
    }
    return true;
}

bool SpeechEngine::addDictation(const QString& name)
{
    QString failure;
    if (m_recognizer->addDictation(name, failure))
        return true;
    reportSpeechError(__LINE__, failure);
    return false;
}

bool SpeechEngine::addRulePhrases(const QString& name, const QStringList& phrases)
{
    QStringList kept;
    for (const QString& phrase : phrases) {
        // Runs of spaces give no empty words, and a phrase of spaces alone has no words and is
        // dropped without a warning.
        const QStringList words = phrase.split(u' ', Qt::SkipEmptyParts);
        bool known = !words.isEmpty();
        for (const QString& word : words) {
            if (m_recognizer->knowsWord(word))
                continue;
            // The loop goes on after an unknown word so that every missing word of the phrase is
            // reported. With "blue" unknown, "dark blue" is dropped whole, not shortened to
            // "dark".
            known = false;
            // The lower-case key makes "Blue" and "blue" one report, also across rules, since
            // addRule does not clear this set.
            if (!m_reportedWords.contains(word.toLower())) {
                m_reportedWords.insert(word.toLower());
                notifyScriptWarning(
                    QStringLiteral("The word '%1' of '%2' is not in the speech recogniser's dictionary: "
                                   "the response is left out of the rule.")
                        .arg(word, name));
            }
        }
        // Duplicates are compared with case: a second "Red" is dropped, while "Red" and "red" are
        // both kept.
        if (known && !kept.contains(phrase))
            kept << phrase;
    }
    // Nothing left to hear: the trial gets no rule, which was said.
    if (kept.isEmpty())
        return true;
    QString failure;
    if (!m_recognizer->addGrammar(name, kept, failure)) {
        reportSpeechError(__LINE__, failure);
        return false;
    }
    // Stored only once the recogniser has accepted the rule; ruleSpelling looks the script's
    // spelling up here.
    m_rulePhrases.insert(name, kept);
    return true;
}

bool SpeechEngine::loadGrammars()
{
    const Script* script = Script::current();
    Defaults* defaults = script != nullptr ? script->defaults() : nullptr;
    if (defaults == nullptr)
        return true;
    switch (defaults->recognitionMode()) {
    case RulesMode: {
        bool ok = true;
        for (Element* element : script->family(ElementFamily::Trials)) {
            auto* trial = dynamic_cast<Trial*>(element);
            if (trial == nullptr || trial->speechWords().isEmpty() || !takesSpokenAnswers(*trial))
                continue;
            // The call stands before "&& ok" so that the remaining trials still get their rules
            // after one has failed.
            ok = addRulePhrases(trial->qualifiedName(), trial->speechWords()) && ok;
        }
        return ok;
    }
    case DictationMode:
        // The empty name marks dictation, and activateRule falls back to it for trials without a
        // rule.
        return addDictation(QString());
    default:
        return true;
    }
}

bool SpeechEngine::addRule(const QString& name, const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const QString& line : text.split(lineBreak)) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    // Searches, phrases and the active rule are cleared together, so that no name is left pointing
    // at a removed search. The caller has to call activateRule again before a window can listen.
    m_recognizer->removeSearches();
    m_rulePhrases.clear();
    m_activeRule.clear();
    m_ruleActive = false;
    if (lines.isEmpty())
        return addDictation(name) && (name.isEmpty() || addDictation(QString()));
    return addRulePhrases(name, lines);
}

bool SpeechEngine::activateRule(const QString& name)
{
    // A rule of the trial's own goes before dictation. With neither, the result is false and the
    // rule that was active before stays so.
    if (m_recognizer->hasSearch(name)) {
        m_activeRule = name;
    } else if (m_recognizer->hasSearch(QString())) {
        // Dictation stands for every trial without a rule of its own.
        m_activeRule.clear();
    } else {
        return false;
    }
    m_ruleActive = true;
    return true;
}

bool SpeechEngine::deactivateRule(const QString& name)
{
    // An empty active rule is dictation, which any trial's name may end. The name of a rule that
    // is not the active one changes nothing and still gives true.
    if (m_ruleActive && (m_activeRule == name || m_activeRule.isEmpty())) {
        m_activeRule.clear();
        m_ruleActive = false;
    }
    return true;
}

void SpeechEngine::markStartTime()
{
    m_startCount = platform::performanceCounter();
}

bool SpeechEngine::startRecognition()
{
    // Taken before the early returns, so the window has a start even when nothing listens. If the
    // recogniser is already listening, this moves the start, and phrases begun earlier no longer
    // count.
    m_startCount = platform::performanceCounter();
    // The monkey answers in the simulated run modes; what the recogniser would hear is not taken.
    if (m_context.isSimulatedRun() || !m_ruleActive)
        return true;
    if (m_recognizer->isListening())
        return true;
    if (!m_recognizer->select(m_activeRule)) {
        reportSpeechError(__LINE__, QStringLiteral("no rule '%1'").arg(m_activeRule));
        return false;
    }
    return startListening();
}

bool SpeechEngine::startListening()
{
    platform::AudioFailure failure;
    if (m_recognizer->hearsAudio()) {
        if (!m_capture) {
            // The consumer is added once and kept for later windows; stopListening only stops its
            // share.
            m_capture = platform::sharedAudioCapture();
            m_consumer = m_capture->addConsumer(platform::ISpeechRecognizer::SampleRate,
                                                [this](const platform::CaptureBuffer& buffer) {
                                                    pushAudio(buffer.samples.data(), buffer.samples.size(),
                                                              buffer.stamp);
                                                });
        }
        // The device opens before the window's start is taken: phrases are timed from there.
        if (!m_capture->open(failure)) {
            reportLoadFailure(QStringLiteral("capture device %1: %2").arg(m_capture->name(), failure.detail));
            return false;
        }
    }
    // Taken again because opening the device may take time, and before the recogniser starts, so
    // that onRecognition compares its first phrase with this window and not the last one.
    m_startCount = platform::performanceCounter();
    if (!m_recognizer->start([this](const platform::RecognizedPhrase& phrase) { onRecognition(phrase); })) {
        reportSpeechError(__LINE__, QStringLiteral("the recogniser cannot listen with rule '%1'").arg(m_activeRule));
        return false;
    }
    if (m_recognizer->hearsAudio() && !m_capture->start(m_consumer, m_startCount, failure)) {
        // The recogniser was started just above and would otherwise go on listening without audio.
        m_recognizer->stop();
        reportLoadFailure(QStringLiteral("capture device %1: %2").arg(m_capture->name(), failure.detail));
        return false;
    }
    return true;
}

void SpeechEngine::stopListening()
{
    // No audio arrives once the capture's share has stopped; then the recogniser stops.
    if (m_capture)
        m_capture->stop(m_consumer);
    m_recognizer->stop();
}

bool SpeechEngine::stopRecognition()
{
    stopListening();
    return true;
}

bool SpeechEngine::flush()
{
    // Drops results still queued, so that an answer to one window is not taken for an answer to
    // the next.
    platform::runQueue().remove(platform::RunMessageId::SpeechResult, platform::RunMessageId::SpeechResult);
    return true;
}

void SpeechEngine::pushAudio(const qint16* samples, qsizetype count, qint64 firstSampleStamp)
{
    m_recognizer->pushAudio(samples, count, firstSampleStamp);
}

QString SpeechEngine::ruleSpelling(const QString& heard) const
{
    // Dictation has no entry here, so its text is returned as heard.
    const auto phrases = m_rulePhrases.constFind(m_activeRule);
    if (phrases == m_rulePhrases.constEnd())
        return heard;
    // Both sides are trimmed and their inner spaces reduced to one, so "dark blue" matches a
    // script's "Dark  Blue", which is returned with its own spacing.
    const QString simplified = heard.simplified();
    for (const QString& phrase : *phrases) {
        if (phrase.simplified().compare(simplified, Qt::CaseInsensitive) == 0)
            return phrase;
    }
    return heard;
}

void SpeechEngine::onRecognition(const platform::RecognizedPhrase& phrase)
{
    // A phrase begun before the window opened (by however little) is no answer to it.
    const qint64 start = m_startCount.load();
    if (phrase.phraseStart < start)
        return;
    // Stored before the message is posted, so that whoever takes the message finds the latency
    // already set. With a clock of 1000000 counts a second, a phrase 350900 counts after the start
    // gives 350 ms.
    m_lastLatency = phraseLatency(start, phrase.phraseStart, platform::clock().frequency());
    platform::runQueue().post(platform::RunMessageId::SpeechResult, quint64(qint64(phrase.eventId)), 0,
                              platform::makePayload(ruleSpelling(phrase.text)));
}

bool SpeechEngine::recognizeWaveFile(const QString& path, const QString& ruleName, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportSpeechError(__LINE__, QStringLiteral("'%1' cannot be opened: %2").arg(path, file.errorString()));
        return false;
    }
    platform::WaveFormat format;
    QByteArray data;
    std::vector<qint16> samples;
    const platform::WaveReadResult read = platform::readWave(file.readAll(), format, data);
    if (!read.ok() || !platform::toRecognizerAudio(format, data, samples)) {
        reportSpeechError(__LINE__, QStringLiteral("'%1' holds no audio the recogniser reads").arg(path));
        return false;
    }
    // Failures up to here leave text untouched; the "?" is set only once the file is read and the
    // rule selected.
    if (!m_recognizer->select(ruleName)) {
        reportSpeechError(__LINE__, QStringLiteral("no rule '%1'").arg(ruleName));
        return false;
    }
    text = QStringLiteral("?");
    const QString previousRule = m_activeRule;
    // ruleSpelling looks up the active rule, so the file's rule stands in for it during decoding
    // and the live one is put back afterwards, also when decoding fails.
    m_activeRule = ruleName;
    const bool decoded = m_recognizer->recognizeRecording(path, samples, [this, &text](const platform::RecognizedPhrase& phrase) {
        if (phrase.eventId != platform::SpeechEvent::Recognition && phrase.eventId != platform::SpeechEvent::Hypothesis)
            return;
        // Each phrase overwrites the one before, and a hypothesis counts like a final recognition.
        text = ruleSpelling(phrase.text);
        setResponseText(text);
    });
    m_activeRule = previousRule;
    if (!decoded)
        reportSpeechError(__LINE__, QStringLiteral("'%1' could not be decoded").arg(path));
    return decoded;
}

bool SpeechEngine::showMicrophoneTraining(QWidget* parent)
{
    const Script* script = Script::current();
    const Defaults* defaults = script != nullptr ? script->defaults() : nullptr;
    auto* check = new MicrophoneCheck(defaults != nullptr ? defaults->voiceKeyThreshold() : 5.0, parent);
    // Once shown, the window deletes itself on closing. One that cannot listen is never shown, so
    // it is deleted by hand below.
    check->setAttribute(Qt::WA_DeleteOnClose);
    QString failure;
    if (!check->listen(failure)) {
        delete check;
        reportLoadFailure(failure);
        return false;
    }
    check->show();
    return true;
}

bool SpeechEngine::showUserTraining(QWidget*)
{
    return false;
}

std::unique_ptr<SpeechEngineBase> createSpeechEngine(RunContext& context)
{
    return std::make_unique<SpeechEngine>(context, platform::createSpeechRecognizer());
}

} // namespace arvella
