/*
 * Makes one http, https or ftp request with libcurl and lets the caller pull the reply body as a
 * stream. openOnce() sets up a CurlTransfer and blocks until body data arrives or the transfer
 * ends; read() runs it further when the buffer is empty. The transfer moves on only during these
 * calls, on the calling thread, mostly inside drive(), while libcurl's callbacks fill the reply
 * head and the buffer. A full buffer pauses the connection until read() has drained it. Redirects
 * are not followed, so such a reply reaches the caller as it came.
 */
#include "platform/web/CurlWebTransport.h"

#include "platform/web/HttpReplyHead.h"

#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>

namespace arvella::platform {

namespace {

// Bytes a transfer keeps buffered before it pauses the connection.
constexpr qsizetype BufferCap = 1 << 20;
// Longest single wait for network activity; the library's own timeouts end a transfer.
constexpr int PollIntervalMs = 100;

// The CURLcode itself becomes the error's number. A null detail reads as empty text, and a detail
// equal to the generic text is not added twice.
WebError curlError(CURLcode code, const char* detail)
{
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    const QString more = QString::fromUtf8(detail).trimmed();
    if (!more.isEmpty() && more != text)
        text += QStringLiteral(": ") + more;
    return {quint32(code), text};
}

// Owns one easy handle inside a multi handle of its own, so the transfer can be run in steps and
// left between them. The callbacks hold a plain pointer to the object, so it must stay at one
// address; hence no copying.
class CurlTransfer final : public IWebTransfer
{
public:
    CurlTransfer() = default;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    ~CurlTransfer() override
    {
        // The easy handle leaves the multi handle before either is freed, as libcurl requires. The
        // header list goes last because libcurl keeps only a pointer to it. The null checks cover
        // a start() that stopped part-way.
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_multi)
            curl_multi_cleanup(m_multi);
        if (m_headerList)
            curl_slist_free_all(m_headerList);
    }

    bool start(const WebRequest& request, WebError& error)
    {
        m_url = request.url;
        // Must be known before configure(), which chooses its options by it.
        m_ftp = QUrl(request.url).scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
        m_easy = curl_easy_init();
        m_multi = curl_multi_init();
        if (!m_easy || !m_multi) {
            error = {WebErrorCode::OutOfMemory, QStringLiteral("Out of memory")};
            return false;
        }
        if (!configure(request, error))
            return false;
        if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
            error = {WebErrorCode::OutOfMemory, QStringLiteral("Could not start the transfer")};
            return false;
        }
        // The reply has begun once body data arrives or the transfer ends.
        drive([this] { return m_bodyStarted; });
        // onHeader() keeps ftp reply lines out of m_head, so the status is the server's latest
        // reply code, such as 226 after a completed transfer.
        if (m_ftp) {
            long code = 0;
            curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
            m_head.setStatus(qint32(code));
        }
        // An http failure after a status line has arrived still counts as opened: with status 200
        // and then a broken connection, start() succeeds and the failure shows in error() and
        // read(). For ftp, a failure seen by now fails the start.
        if (m_done && m_result != CURLE_OK && (m_ftp || m_head.status() == 0)) {
            error = this->error();
            return false;
        }
        return true;
    }

    qint32 status() const override { return m_head.status(); }
    QByteArray statusText() const override { return m_head.statusText(); }
    WebHeaders headers() const override { return m_head.headers(); }
    QString url() const override { return m_url; }
    WebError error() const override
    {
        if (m_failure.failed())
            return m_failure;
        if (m_done && m_result != CURLE_OK)
            return curlError(m_result, m_errorBuffer);
        return WebError();
    }

    // Blocks only when the buffer is empty and the transfer still runs. Bytes received before a
    // failure are handed out first; only then does it return -1. The normal end of the body gives
    // 0.
    qint64 read(char* buffer, qint64 maximum) override
    {
        if (maximum <= 0)
            return 0;
        if (available() == 0 && !m_done) {
            if (m_paused) {
                // Cleared before the call because curl_easy_pause() may run onWrite() at once,
                // which can fill the buffer and set the flag again.
                m_paused = false;
                curl_easy_pause(m_easy, CURLPAUSE_CONT);
            }
            drive([this] { return available() > 0; });
        }
        if (available() > 0) {
            const qint64 count = qMin<qint64>(maximum, available());
            std::memcpy(buffer, m_buffer.constData() + m_position, size_t(count));
            m_position += qsizetype(count);
            if (m_position == m_buffer.size()) {
                m_buffer.clear();
                m_position = 0;
            }
            return count;
        }
        if (m_failure.failed() || (m_done && m_result != CURLE_OK))
            return -1;
        return 0;
    }

private:
    qsizetype available() const { return m_buffer.size() - m_position; }

    // curl_easy_setopt() is variadic and converts nothing, so the value must already have the type
    // the option reads: hence 0L, long(...) and curl_off_t(...) at the calls.
    template <typename T> bool set(CURLoption option, T value, WebError& error)
    {
        const CURLcode code = curl_easy_setopt(m_easy, option, value);
        if (code != CURLE_OK) {
            error = curlError(code, nullptr);
            return false;
        }
        return true;
    }

    bool configure(const WebRequest& request, WebError& error)
    {
        const WebSettings& settings = request.settings;
        const QByteArray url = QUrl(request.url).toEncoded();
        m_stallTimeout = std::chrono::milliseconds(qMax(1, settings.stallTimeoutMs));
        // The chain stops at the first option refused, leaving its error. libcurl copies string
        // options, so temporaries will do, but it writes to m_errorBuffer itself for as long as
        // the handle lives. A connect timeout of 0 means libcurl's default, a transfer timeout of
        // 0 no limit.
        bool ok = set(CURLOPT_ERRORBUFFER, m_errorBuffer, error) && set(CURLOPT_URL, url.constData(), error) &&
                  set(CURLOPT_PROTOCOLS_STR, "http,https,ftp", error) && set(CURLOPT_FOLLOWLOCATION, 0L, error) &&
                  set(CURLOPT_NOSIGNAL, 1L, error) &&
                  set(CURLOPT_USERAGENT, request.userAgent.constData(), error) &&
                  set(CURLOPT_CONNECTTIMEOUT_MS, long(qMax(0, settings.connectTimeoutMs)), error) &&
                  set(CURLOPT_TIMEOUT_MS, long(qMax(0, settings.transferTimeoutMs)), error) &&
                  set(CURLOPT_SSL_VERIFYPEER, 1L, error) && set(CURLOPT_SSL_VERIFYHOST, 2L, error) &&
                  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L, error) &&
                  set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader, error) &&
                  set(CURLOPT_HEADERDATA, static_cast<void*>(this), error) &&
                  set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite, error) &&
                  set(CURLOPT_WRITEDATA, static_cast<void*>(this), error);
        if (!ok)
            return false;
        if (!settings.extraCaFile.isEmpty() &&
            !set(CURLOPT_CAINFO, settings.extraCaFile.toLocal8Bit().constData(), error))
            return false;

        if (!request.user.isEmpty()) {
            ok = set(CURLOPT_USERNAME, request.user.toUtf8().constData(), error) &&
                 set(CURLOPT_PASSWORD, request.password.toUtf8().constData(), error);
            // With two schemes allowed, libcurl may first ask which one the server takes, so
            // onHeader() can see more than one reply head in a transfer.
            if (ok && !m_ftp)
                ok = set(CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST), error);
            if (!ok)
                return false;
        }

        if (request.method == WebMethod::Upload) {
            if (!m_ftp) {
                error = {WebErrorCode::UnsupportedProtocol, QStringLiteral("Uploads go to ftp addresses only")};
                return false;
            }
            // Kept in a member because onRead() serves the bytes later, after configure() has
            // returned.
            m_upload = request.body;
            // Binary transfer type: the file arrives byte for byte.
            ok = set(CURLOPT_UPLOAD, 1L, error) && set(CURLOPT_TRANSFERTEXT, 0L, error) &&
                 set(CURLOPT_INFILESIZE_LARGE, curl_off_t(m_upload.size()), error) &&
                 set(CURLOPT_READFUNCTION, &CurlTransfer::onRead, error) &&
                 set(CURLOPT_READDATA, static_cast<void*>(this), error);
            if (!ok)
                return false;
        }

        if (!m_ftp) {
            for (const auto& header : request.headers)
                m_headerList = curl_slist_append(m_headerList, (header.first + ": " + header.second).constData());
            if (request.method == WebMethod::Post) {
                if (!request.contentType.isEmpty())
                    m_headerList = curl_slist_append(m_headerList, ("Content-Type: " + request.contentType).constData());
                // No "100 continue" round trip before the body.
                m_headerList = curl_slist_append(m_headerList, "Expect:");
                // The size must be set before the body is copied: it tells libcurl how many bytes
                // to take, so a body containing zero bytes is not cut short.
                ok = set(CURLOPT_POST, 1L, error) &&
                     set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()), error) &&
                     set(CURLOPT_COPYPOSTFIELDS, request.body.constData(), error);
                if (!ok)
                    return false;
            }
            if (m_headerList && !set(CURLOPT_HTTPHEADER, m_headerList, error))
                return false;
        }
        return true;
    }

    // Runs the transfer until done() holds or it ends. Time spent outside (while the caller
    // works between reads) is not the server's, so the stall clock starts again here. The
    // library's own low-speed check averages over several seconds; a stall is measured here
    // instead, on real time, as the server's silence is real.
    void drive(const std::function<bool()>& done)
    {
        m_lastData = Clock::now();
        while (!m_done && !done()) {
            int running = 0;
            const CURLMcode code = curl_multi_perform(m_multi, &running);
            if (code != CURLM_OK) {
                finish(CURLE_SEND_ERROR, {WebErrorCode::OutOfMemory, QString::fromUtf8(curl_multi_strerror(code))});
                break;
            }
            int left = 0;
            // The multi handle holds a single transfer, so a DONE message can only be about this
            // one.
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    m_done = true;
                    m_result = message->data.result;
                }
            }
            // Checked before the wait below, so data that has just arrived is returned without
            // delay. A paused transfer must leave too, as only read() can resume it.
            if (m_done || done() || m_paused)
                break;
            // Connecting has its own limit; silence counts once the connection stands.
            curl_off_t connectMicroseconds = 0;
            // The connect time stays 0 until the connection stands, and until then each round
            // restarts the stall clock.
            curl_easy_getinfo(m_easy, CURLINFO_CONNECT_TIME_T, &connectMicroseconds);
            if (connectMicroseconds <= 0)
                m_lastData = Clock::now();
            else if (Clock::now() - m_lastData >= m_stallTimeout) {
                finish(CURLE_OPERATION_TIMEDOUT,
                       {WebErrorCode::OperationTimedOut,
                        QStringLiteral("Timeout was reached: no data for %1 ms").arg(m_stallTimeout.count())});
                break;
            }
            // Wakes early on network activity. The cap bounds how late a stall is noticed: with a
            // limit of 60000 ms, roughly 100 ms at most.
            curl_multi_poll(m_multi, nullptr, 0, PollIntervalMs, nullptr);
        }
    }

    // Ends the transfer from our side. The result passed must not be CURLE_OK, since start() looks
    // at m_result to see the failure.
    void finish(CURLcode result, const WebError& failure)
    {
        m_done = true;
        m_result = result;
        m_failure = failure;
    }

    // Returning anything but the full length would make libcurl abort. An ftp line is not parsed
    // but still counts as a sign of life.
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<CurlTransfer*>(self);
        const size_t length = size * count;
        transfer->m_lastData = Clock::now();
        if (!transfer->m_ftp)
            transfer->m_head.takeLine(QByteArray(data, qsizetype(length)));
        return length;
    }

    // Returning 0 tells libcurl the upload is complete. A body of 40000 bytes asked for in pieces
    // of 16384 goes out as 16384, 16384, 7232 and then 0.
    static size_t onRead(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<CurlTransfer*>(self);
        const qsizetype left = transfer->m_upload.size() - transfer->m_uploadPosition;
        const qsizetype length = qMin<qsizetype>(qsizetype(size * count), left);
        if (length > 0) {
            std::memcpy(data, transfer->m_upload.constData() + transfer->m_uploadPosition, size_t(length));
            transfer->m_uploadPosition += length;
        }
        transfer->m_lastData = Clock::now();
        return size_t(length);
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<CurlTransfer*>(self);
        const size_t length = size * count;
        // The refused piece is not lost: libcurl delivers it again after the resume. The check
        // comes before appending, so the buffer can pass the cap by up to one piece.
        if (transfer->available() >= BufferCap) {
            transfer->m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // Drops what read() has handed out: with 1000 bytes held and 600 read, 400 remain and the
        // new data follows them.
        if (transfer->m_position > 0) {
            transfer->m_buffer.remove(0, transfer->m_position);
            transfer->m_position = 0;
        }
        transfer->m_buffer.append(data, qsizetype(length));
        transfer->m_bodyStarted = true;
        transfer->m_lastData = Clock::now();
        return length;
    }

    using Clock = std::chrono::steady_clock;

    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    curl_slist* m_headerList = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    QString m_url;
    bool m_ftp = false;
    HttpReplyHead m_head;
    QByteArray m_buffer;
    // Start of the unread bytes in m_buffer; it never passes the buffer's size.
    qsizetype m_position = 0;
    QByteArray m_upload;
    qsizetype m_uploadPosition = 0;
    bool m_bodyStarted = false;
    bool m_paused = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    WebError m_failure;
    std::chrono::milliseconds m_stallTimeout{60'000};
    Clock::time_point m_lastData;
};

} // namespace

CurlWebTransport::CurlWebTransport()
{
    // Global setup must happen once before any handle is made, and not every libcurl build lets
    // threads do it at the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// On failure returns null with error filled, and the half-built transfer frees its handles on the
// way out.
std::unique_ptr<IWebTransfer> CurlWebTransport::openOnce(const WebRequest& request, WebError& error)
{
    auto transfer = std::make_unique<CurlTransfer>();
    if (!transfer->start(request, error))
        return nullptr;
    return transfer;
}

} // namespace arvella::platform
