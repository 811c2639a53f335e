#pragma once

#include "platform/core/IClock.h"
#include "platform/core/WaitSignal.h"
#include "platform/speech/ISpeechRecognizer.h"

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct ps_decoder_s ps_decoder_t;
typedef struct cmd_ln_s cmd_ln_t;

namespace arvella::platform {

// The recogniser on pocketsphinx (Debian's libpocketsphinx with the US English model of
// pocketsphinx-en-us): a JSGF grammar search per named set of phrases, one n-gram search over the
// model's language model for dictation. Listening runs a decoding thread that takes the pushed
// audio in pieces of 10 ms; pocketsphinx's voice activity detection cuts it into utterances, a
// changed partial result of an utterance is a hypothesis and the utterance's result at its end the
// recognition. A phrase starts at its utterance's first sample's stamp plus 10 ms per frame from
// that sample to its first word that is no filler (silence, breath, noise). The decoder dithers
// its input (as deterministically as ever) so that digital silence does not upset it.
//
// The decoding thread takes a worker seat of the clock and waits for audio through the clock, so
// on the simulated clock a phrase is decoded and handed on at the virtual instant its audio came.
class PocketSphinxRecognizer final : public ISpeechRecognizer
{
public:
    // modelFolder holds the acoustic model ("en-us"), the dictionary ("cmudict-en-us.dict") and
    // the language model ("en-us.lm.bin"), as pocketsphinx-en-us installs them.
    explicit PocketSphinxRecognizer(QString modelFolder = defaultModelFolder());
    ~PocketSphinxRecognizer() override;
    PocketSphinxRecognizer(const PocketSphinxRecognizer&) = delete;
    PocketSphinxRecognizer& operator=(const PocketSphinxRecognizer&) = delete;

    // ARVELLA_SPEECH_MODEL when set, else the folder of pocketsphinx-en-us.
    static QString defaultModelFolder();

    QString name() const override { return QStringLiteral("PocketSphinx"); }
    bool load(QString& failure) override;
    bool knowsWord(const QString& word) const override;
    bool addGrammar(const QString& name, const QStringList& phrases, QString& failure) override;
    bool addDictation(const QString& name, QString& failure) override;
    void removeSearches() override;
    bool hasSearch(const QString& name) const override;
    bool select(const QString& name) override;
    bool start(PhraseSink sink) override;
    void stop() override;
    bool isListening() const override { return m_worker.joinable(); }
    void pushAudio(const qint16* samples, qsizetype count, qint64 firstSampleStamp) override;
    bool recognize(const std::vector<qint16>& samples, const PhraseSink& sink) override;

    // The JSGF text of a grammar that hears exactly one of the phrases.
    static QByteArray grammarText(const QStringList& phrases);
    // A search name pocketsphinx and JSGF take for any rule name: letters, digits and "_" only,
    // made unique by the number in front ("r3_trial_t1" for "trial.t1").
    static QString safeSearchName(const QString& name, int number);

private:
    struct Chunk
    {
        std::vector<qint16> samples;
        qint64 stamp = 0;
    };
    class Utterances;

    bool applySelectedSearch();
    void resetCepstralMean();
    void decodeLoop(std::unique_ptr<IClock::WorkerSeat> seat);

    QString m_modelFolder;
    cmd_ln_t* m_config = nullptr;
    ps_decoder_t* m_decoder = nullptr;
    // Rule names to pocketsphinx search names; dictation searches share one language model.
    QHash<QString, QString> m_searches;
    QString m_dictationSearch;
    int m_searchCount = 0;
    QString m_selected;
    std::vector<float> m_initialCepstralMean;

    PhraseSink m_sink;
    std::mutex m_mutex;
    std::deque<Chunk> m_pending;
    bool m_stopping = false;
    WaitSignal m_work;
    std::thread m_worker;
};

} // namespace arvella::platform
