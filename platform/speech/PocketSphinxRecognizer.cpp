/*
 * Turns 16 kHz samples into phrases with pocketsphinx, either live on a worker thread or in one
 * call on the caller's thread. Both ways need load, a search and select first, and both end in the
 * nested Utterances class, which drives the decoder piece by piece and calls the sink. Live audio
 * goes from pushAudio into a queue that decodeLoop empties; the mutex guards the queue and the
 * stop flag, and a signal wakes the worker. The decoder itself has no lock here: adding searches
 * and recognize are refused while the worker exists, and stop joins it before the decoder is used
 * elsewhere.
 */
#include "platform/speech/PocketSphinxRecognizer.h"

#include "platform/core/EnvironmentSetting.h"
#include "platform/core/PerformanceCounter.h"

#include <QDir>
#include <QFileInfo>

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>

#include <algorithm>
#include <type_traits>

namespace arvella::platform {

// Debian builds sphinxbase with floating-point features.
static_assert(std::is_same_v<mfcc_t, float>);

namespace {

// pocketsphinx frames are 10 ms: 100 a second.
constexpr qint64 FramesPerSecond = 100;
// The audio goes to the decoder in pieces of 10 ms, so that an utterance's end is seen within
// 10 ms of audio and the next one starts at a piece's first sample.
constexpr qsizetype PieceSamples = ISpeechRecognizer::SampleRate / FramesPerSecond;

QString acousticModelPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("en-us"));
}

QString dictionaryPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("cmudict-en-us.dict"));
}

QString languageModelPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("en-us.lm.bin"));
}

// Silence, sentence marks and noises: "<sil>", "<s>", "</s>", "[NOISE]", "++BREATH++".
bool isFiller(const char* word)
{
    // A missing or empty word counts as a filler too, so the caller need not test for null before
    // baseWord.
    return word == nullptr || word[0] == '\0' || word[0] == '<' || word[0] == '[' || word[0] == '+';
}

// A word of the dictionary without the number of its alternative pronunciation ("red(2)").
QString baseWord(const char* word)
{
    QString text = QString::fromUtf8(word);
    if (text.endsWith(u')')) {
        // For "red(2)" the bracket is at 3 and "red" remains. A bracket at 0 is left alone, since
        // cutting there would leave an empty word.
        const qsizetype open = text.lastIndexOf(u'(');
        if (open > 0)
            text.truncate(open);
    }
    return text;
}

// Capitals are missing because grammarText lowers the phrase first; a word with any character
// outside this set is put in quotes there.
bool isJsgfTokenCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'\'' || c == u'_' || c == u'-' ||
           c == u'.';
}

} // namespace

// The decoding of one listening (or one recording): utterances cut by voice activity, each
// decoded as a stream of its own, their phrases handed to the sink.
class PocketSphinxRecognizer::Utterances
{
public:
    // The decoder is borrowed: it must outlive this object and be used by nobody else meanwhile.
    // The frequency is in clock counts per second.
    Utterances(ps_decoder_t* decoder, PhraseSink sink, qint64 frequency)
        : m_decoder(decoder), m_sink(std::move(sink)), m_frequency(frequency)
    {
    }

    void feed(const qint16* samples, qsizetype count, qint64 stamp)
    {
        for (qsizetype done = 0; done < count; done += PieceSamples) {
            // The last piece may be short: 400 samples go as 160, 160 and 80.
            const qsizetype piece = std::min(PieceSamples, count - done);
            // Each stamp is worked out from the chunk's own stamp, so rounding does not add up
            // from piece to piece. At 10,000,000 counts a second, the piece at sample 160 lies
            // 100,000 counts after the chunk's start.
            feedPiece(samples + done, piece, stamp + done * m_frequency / SampleRate);
        }
    }

    // The end of the audio: an utterance still going on ends here (and says what it heard when
    // post is set).
    void finish(bool post)
    {
        if (!m_open)
            return;
        // The utterance is closed on the decoder even when nothing is to be reported, because the
        // decoder refuses to start another while one is open. Ending it first also makes the
        // result read by report the final one.
        ps_end_utt(m_decoder);
        m_open = false;
        if (post && m_heardSpeech)
            report(SpeechEvent::Recognition);
    }

private:
    void feedPiece(const qint16* samples, qsizetype count, qint64 stamp)
    {
        if (!m_open) {
            // One stream for the whole audio: the voice activity detection and the cepstral mean
            // keep what they learnt from the utterances before.
            if (!m_streaming) {
                ps_start_stream(m_decoder);
                m_streaming = true;
            }
            // When no utterance can be started the piece is dropped and not counted, and the next
            // piece tries again.
            if (ps_start_utt(m_decoder) < 0)
                return;
            m_open = true;
            m_start = stamp;
            // Taken before this piece is added to the count, so it is the index of the utterance's
            // first sample, matching m_start.
            m_startSample = m_streamSamples;
            m_heardSpeech = false;
            m_lastHypothesis.clear();
        }
        // The two flags ask for the search to run now rather than be put off, and say that this is
        // not the whole utterance, so more pieces may follow.
        ps_process_raw(m_decoder, samples, size_t(count), FALSE, FALSE);
        m_streamSamples += count;
        const bool speech = ps_get_in_speech(m_decoder) != 0;
        if (speech) {
            m_heardSpeech = true;
            // Called for each piece with speech, that is up to 100 times a second of audio; report
            // drops the repeats.
            report(SpeechEvent::Hypothesis);
        } else if (m_heardSpeech) {
            // Silence before the first speech keeps the utterance open. After speech, the first
            // piece that the detector calls silent ends it, and the next piece opens a new one.
            finish(true);
        }
    }

    // The decoder's current result as a phrase of the event; a hypothesis only when it changed.
    void report(qint32 eventId)
    {
        qint32 score = 0;
        const char* hypothesis = ps_get_hyp(m_decoder, &score);
        const QString text = hypothesis != nullptr ? QString::fromUtf8(hypothesis).trimmed() : QString();
        // An utterance without a result yields no phrase, not even an empty Recognition.
        if (text.isEmpty())
            return;
        if (eventId == SpeechEvent::Hypothesis) {
            // The comparison is within one utterance, as the last text is cleared when an
            // utterance opens. A Recognition skips this test, so it comes even when it equals the
            // last hypothesis.
            if (text == m_lastHypothesis)
                return;
            m_lastHypothesis = text;
        }
        int firstFrame = -1;
        QStringList words;
        // ps_seg_next frees the iterator when it reaches the end. The loop must therefore run to
        // the end; leaving it early would need ps_seg_free.
        for (ps_seg_t* segment = ps_seg_iter(m_decoder); segment != nullptr; segment = ps_seg_next(segment)) {
            const char* word = ps_seg_word(segment);
            if (isFiller(word))
                continue;
            if (firstFrame < 0) {
                int end = 0;
                ps_seg_frames(segment, &firstFrame, &end);
            }
            words << baseWord(word);
        }
        RecognizedPhrase phrase;
        phrase.eventId = eventId;
        // The words from the segments are preferred because they come without fillers and
        // pronunciation numbers; the decoder's own text stands in when no such word was found.
        phrase.text = words.isEmpty() ? text : words.join(u' ');
        // Frames count from the stream's start: the phrase begins that many samples after the
        // utterance's first one.
        const qint64 offset = qint64(std::max(firstFrame, 0)) * PieceSamples - m_startSample;
        // With an utterance that began at sample 32,000 and a first word at frame 250, the offset
        // is 250 * 160 - 32,000 = 8,000 samples, half a second after m_start.
        phrase.phraseStart = m_start + offset * m_frequency / SampleRate;
        if (m_sink)
            m_sink(phrase);
    }

    ps_decoder_t* m_decoder;
    PhraseSink m_sink;
    qint64 m_frequency;
    // Stays set for the life of the object, so the stream is started once, however many utterances
    // follow.
    bool m_streaming = false;
    bool m_open = false;
    bool m_heardSpeech = false;
    // Samples fed since the stream started; the utterance's first sample, its index and stamp.
    qint64 m_streamSamples = 0;
    qint64 m_startSample = 0;
    qint64 m_start = 0;
    QString m_lastHypothesis;
};

PocketSphinxRecognizer::PocketSphinxRecognizer(QString modelFolder) : m_modelFolder(std::move(modelFolder)) {}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    // The worker decodes with m_decoder, so it has to be joined before the decoder is freed.
    stop();
    if (m_decoder != nullptr)
        ps_free(m_decoder);
    if (m_config != nullptr)
        cmd_ln_free_r(m_config);
}

QString PocketSphinxRecognizer::defaultModelFolder()
{
    const QByteArray configured = environmentSetting("ARVELLA_SPEECH_MODEL");
    // A variable that is set but empty counts as not set.
    if (!configured.isEmpty())
        return QFile::decodeName(configured);
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

bool PocketSphinxRecognizer::load(QString& failure)
{
    // A second call keeps the loaded model and its searches.
    if (m_decoder != nullptr)
        return true;
    const QString acoustic = acousticModelPath(m_modelFolder);
    const QString dictionary = dictionaryPath(m_modelFolder);
    // Looking for the files first gives a message that tells a wrong folder from a model that
    // pocketsphinx rejects.
    if (!QFileInfo(QDir(acoustic).filePath(QStringLiteral("mdef"))).isFile() || !QFileInfo(dictionary).isFile()) {
        failure = QStringLiteral("model folder '%1' holds no acoustic model and dictionary").arg(m_modelFolder);
        return false;
    }
    // The decoder reports every step of its work on stderr unless told not to.
    err_set_logfp(nullptr);
    const QByteArray acousticPath = QFile::encodeName(acoustic);
    const QByteArray dictionaryFile = QFile::encodeName(dictionary);
    // The options are name and value pairs closed by the null pointer. The paths are kept in named
    // byte arrays so that their pointers stay valid during the call.
    m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acousticPath.constData(), "-dict",
                           dictionaryFile.constData(), "-samprate", "16000", nullptr);
    if (m_config != nullptr)
        m_decoder = ps_init(m_config);
    if (m_decoder == nullptr) {
        failure = QStringLiteral("model folder '%1' could not be loaded").arg(m_modelFolder);
        return false;
    }
    // Read before any audio is decoded, while the mean is still the model's. The vector must have
    // veclen elements, because cmn_live_get fills that many.
    cmn_t* cepstralMean = ps_get_feat(m_decoder)->cmn_struct;
    m_initialCepstralMean.resize(size_t(cepstralMean->veclen));
    cmn_live_get(cepstralMean, m_initialCepstralMean.data());
    return true;
}

void PocketSphinxRecognizer::resetCepstralMean()
{
    // The live cepstral mean adapts to what the decoder heard; after a recording that ended in
    // digital silence it is far off, and the next one is not recognised at all. Each listening
    // starts from the model's own.
    if (!m_initialCepstralMean.empty())
        cmn_live_set(ps_get_feat(m_decoder)->cmn_struct, m_initialCepstralMean.data());
}

bool PocketSphinxRecognizer::knowsWord(const QString& word) const
{
    if (m_decoder == nullptr || word.isEmpty())
        return false;
    // The word is lowered to match the dictionary's spelling. The returned pronunciation belongs
    // to the caller, hence the ckd_free.
    char* phones = ps_lookup_word(m_decoder, word.toLower().toUtf8().constData());
    if (phones == nullptr)
        return false;
    ckd_free(phones);
    return true;
}

QByteArray PocketSphinxRecognizer::grammarText(const QStringList& phrases)
{
    QStringList alternatives;
    for (const QString& phrase : phrases) {
        QStringList tokens;
        for (const QString& word : phrase.toLower().split(u' ', Qt::SkipEmptyParts)) {
            const bool plain = std::all_of(word.begin(), word.end(), isJsgfTokenCharacter);
            // Quotes inside a word are removed so that they cannot end the quoted token early.
            tokens << (plain ? word : u'"' + QString(word).remove(u'"') + u'"');
        }
        // A phrase of blanks alone adds no alternative. "Red Light" and "Stop" become the rule
        // body: red light | stop.
        if (!tokens.isEmpty())
            alternatives << tokens.join(u' ');
    }
    return QStringLiteral("#JSGF V1.0;\ngrammar arvella;\npublic <phrase> = %1;\n")
        .arg(alternatives.join(QStringLiteral(" | ")))
        .toUtf8();
}

QString PocketSphinxRecognizer::safeSearchName(const QString& name, int number)
{
    QString safe = QStringLiteral("r%1_").arg(number);
    // The ASCII test is needed besides isLetterOrNumber, which accepts accented letters. "a.b" and
    // "a_b" both turn into "a_b", and the number in front keeps them apart.
    for (QChar c : name)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) ? c : u'_';
    return safe;
}

bool PocketSphinxRecognizer::addGrammar(const QString& name, const QStringList& phrases, QString& failure)
{
    if (m_decoder == nullptr || isListening()) {
        failure = QStringLiteral("the recogniser is not ready for a grammar");
        return false;
    }
    if (phrases.isEmpty()) {
        failure = QStringLiteral("rule '%1' has no phrases").arg(name);
        return false;
    }
    // A fresh name each time lets the new grammar be set beside the old one, which is dropped only
    // after success; a refused grammar leaves the rule as it was.
    const QString search = safeSearchName(name, ++m_searchCount);
    if (ps_set_jsgf_string(m_decoder, search.toUtf8().constData(), grammarText(phrases).constData()) < 0) {
        failure = QStringLiteral("the grammar of rule '%1' was refused").arg(name);
        return false;
    }
    const QString previous = m_searches.value(name);
    // The dictation search may serve several names, so a rule that turns from dictation into a
    // grammar must not remove it.
    if (!previous.isEmpty() && previous != m_dictationSearch)
        ps_unset_search(m_decoder, previous.toUtf8().constData());
    m_searches.insert(name, search);
    return true;
}

bool PocketSphinxRecognizer::addDictation(const QString& name, QString& failure)
{
    if (m_decoder == nullptr || isListening()) {
        failure = QStringLiteral("the recogniser is not ready for dictation");
        return false;
    }
    // The language model is loaded at the first request; later names share the search. Its name
    // cannot meet a grammar's, since those start with "r" and a number.
    if (m_dictationSearch.isEmpty()) {
        const QString search = QStringLiteral("dictation");
        const QString model = languageModelPath(m_modelFolder);
        if (!QFileInfo(model).isFile() ||
            ps_set_lm_file(m_decoder, search.toUtf8().constData(), QFile::encodeName(model).constData()) < 0) {
            failure = QStringLiteral("language model '%1' could not be loaded").arg(model);
            return false;
        }
        m_dictationSearch = search;
    }
    const QString previous = m_searches.value(name);
    if (!previous.isEmpty() && previous != m_dictationSearch)
        ps_unset_search(m_decoder, previous.toUtf8().constData());
    m_searches.insert(name, m_dictationSearch);
    return true;
}

void PocketSphinxRecognizer::removeSearches()
{
    stop();
    if (m_decoder != nullptr) {
        for (const QString& search : std::as_const(m_searches)) {
            // The dictation search stays in the decoder and m_dictationSearch stays set, so a
            // later addDictation does not load the language model again.
            if (search != m_dictationSearch)
                ps_unset_search(m_decoder, search.toUtf8().constData());
        }
    }
    m_searches.clear();
    m_selected.clear();
}

bool PocketSphinxRecognizer::hasSearch(const QString& name) const
{
    return m_searches.contains(name);
}

bool PocketSphinxRecognizer::select(const QString& name)
{
    if (!m_searches.contains(name))
        return false;
    // Just the name is kept. It is looked up at the next start or recognize, which thus uses the
    // search the name stands for by then.
    m_selected = name;
    return true;
}

bool PocketSphinxRecognizer::applySelectedSearch()
{
    const QString search = m_searches.value(m_selected);
    return m_decoder != nullptr && !search.isEmpty() && ps_set_search(m_decoder, search.toUtf8().constData()) >= 0;
}

bool PocketSphinxRecognizer::start(PhraseSink sink)
{
    // While already listening, the new sink is ignored and the first one stays in use.
    if (isListening())
        return true;
    if (!applySelectedSearch())
        return false;
    m_sink = std::move(sink);
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_stopping = false;
    }
    m_work.reset();
    resetCepstralMean();
    // The seat is reserved here, on the calling thread, before the worker runs. Sink, queue, flag
    // and cepstral mean must be ready by this line, as the worker uses them at once.
    m_worker = std::thread(&PocketSphinxRecognizer::decodeLoop, this, clock().reserveWorker());
    return true;
}

void PocketSphinxRecognizer::stop()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.clear();
    }
    m_work.set();
    // The worker finishes the batch it has already taken, so phrases can still reach the sink
    // until join returns. The sink must not call stop, because the worker would then join itself.
    m_worker.join();
    m_sink = nullptr;
}

void PocketSphinxRecognizer::pushAudio(const qint16* samples, qsizetype count, qint64 firstSampleStamp)
{
    if (samples == nullptr || count <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || !m_worker.joinable())
            return;
        // The samples are copied, so the caller may reuse its buffer on return.
        m_pending.push_back(Chunk{std::vector<qint16>(samples, samples + count), firstSampleStamp});
    }
    m_work.set();
}

void PocketSphinxRecognizer::decodeLoop(std::unique_ptr<IClock::WorkerSeat> seat)
{
    const std::unique_ptr<IClock::WorkerSeat> taken = seat ? seat->take() : nullptr;
    IClock& counter = clock();
    Utterances utterances(m_decoder, m_sink, counter.frequency());
    for (;;) {
        std::deque<Chunk> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            // Taking the whole queue at once lets the decoding run without the lock, so pushAudio
            // does not wait for it.
            work.swap(m_pending);
            if (work.empty())
                m_work.reset();
        }
        if (work.empty()) {
            // Audio or the stop sets the signal; the deadline only bounds the wait.
            counter.waitForSignal(counter.counts() + 3600 * counter.frequency(), m_work);
            continue;
        }
        for (const Chunk& chunk : work)
            utterances.feed(chunk.samples.data(), qsizetype(chunk.samples.size()), chunk.stamp);
    }
    // Stopped: what was not finished is not reported.
    utterances.finish(false);
}

bool PocketSphinxRecognizer::recognize(const std::vector<qint16>& samples, const PhraseSink& sink)
{
    if (isListening() || !applySelectedSearch())
        return false;
    resetCepstralMean();
    Utterances utterances(m_decoder, sink, clock().frequency());
    utterances.feed(samples.data(), qsizetype(samples.size()), 0);
    // A recording may end in the middle of speech; the open utterance is still reported, ahead of
    // the EndOfStream.
    utterances.finish(true);
    if (sink) {
        RecognizedPhrase end;
        end.eventId = SpeechEvent::EndOfStream;
        sink(end);
    }
    return true;
}

} // namespace arvella::platform
