/*
 * Checks how HTTP status, response data and transfer errors are turned into results, texts and
 * messages, with simulated responses in place of a network. SetUp registers the responses by
 * address, open() starts a transfer for one of them, and the function under test reads from it. A
 * failed transfer is kept as the last web error, a global that internetErrorText and
 * reportLastInternetError read afterwards. Reports arrive in g_messages through the capturing
 * script.
 */
#include "engine/native/host/WebStatus.h"

#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/ErrorReports.h"
#include "platform/web/SimWebTransport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace arvella;

namespace {

std::vector<RuntimeMessage> g_messages;

void recordMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

class WebStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        // The last error outlives a test; left in place, it would show up where a test expects no
        // error.
        platform::setLastWebError(platform::WebError());

        platform::SimWebResponse page;
        page.body = QByteArray(100, 'p');
        m_sim.setResponse(QStringLiteral("http://sim.test/page"), page);
        platform::SimWebResponse missing;
        missing.status = 404;
        missing.statusText = "No Such Page";
        m_sim.setResponse(QStringLiteral("http://sim.test/missing"), missing);
        platform::SimWebResponse bare;
        bare.status = 500;
        bare.statusText = "";
        m_sim.setResponse(QStringLiteral("http://sim.test/bare"), bare);
        platform::SimWebResponse broken;
        broken.body = QByteArray(10000, 'b');
        // Fails after 6000 of the 10000 bytes, so a reader has already stored data when the error
        // comes.
        broken.breakAfterBytes = 6000;
        broken.breakError = {platform::WebErrorCode::OperationTimedOut, QStringLiteral("Timeout was reached")};
        m_sim.setResponse(QStringLiteral("http://sim.test/broken"), broken);
    }

    std::unique_ptr<platform::IWebTransfer> open(const char* url)
    {
        platform::WebRequest request;
        request.url = QString::fromLatin1(url);
        platform::WebError error;
        std::unique_ptr<platform::IWebTransfer> transfer = m_sim.open(request, error);
        // A 404 or 500 still gives a transfer: the status is looked at later, by checkHttpStatus.
        EXPECT_NE(transfer, nullptr) << url;
        return transfer;
    }

    platform::SimWebTransport m_sim;
    // A current script whose run records every message in g_messages.
    arvella::testing::MessageCapture m_capture{&recordMessage};
};

TEST_F(WebStatusTest, CheckHttpStatusKeepsTheServersText)
{
    struct Case
    {
        const char* url;
        qint32 result;
        quint32 status;
        const char* text;
    };
    // On success neither output is written, so the starting 7 and "untouched" remain. A server
    // that sends no status text gets one made from the number, as for 500.
    const Case cases[] = {
        {"http://sim.test/page", hresult::Ok, 7, "untouched"},
        {"http://sim.test/missing", hresult::Fail, 404, "No Such Page"},
        {"http://sim.test/bare", hresult::Fail, 500, "HTTP status code 500"},
    };
    for (const Case& c : cases) {
        quint32 status = 7;
        QString text = QStringLiteral("untouched");
        EXPECT_EQ(checkHttpStatus(*open(c.url), status, text), c.result) << c.url;
        EXPECT_EQ(status, c.status) << c.url;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.url;
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(WebStatusTest, ReadersHoldTheLimitAndEndTheData)
{
    std::vector<char> data;
    EXPECT_EQ(readInternetData(data, *open("http://sim.test/page"), 10), 10u);
    // Ten bytes of data and the zero byte that ends them; the returned count leaves the zero byte
    // out.
    ASSERT_EQ(data.size(), 11u);
    EXPECT_EQ(std::string(data.data(), 10), std::string(10, 'p'));
    EXPECT_EQ(data.back(), '\0');

    // A limit of 0 means no limit, so all 100 bytes come.
    EXPECT_EQ(readInternetData(data, *open("http://sim.test/page"), 0), 100u);
    EXPECT_EQ(data.size(), 101u);

    // Old content has to be replaced, not added to. This reader appends no zero byte, and a limit
    // above the length changes nothing.
    QByteArray bytes = "stale";
    EXPECT_EQ(readInternetBytes(bytes, *open("http://sim.test/page"), 0), 100u);
    EXPECT_EQ(bytes, QByteArray(100, 'p'));
    EXPECT_EQ(readInternetBytes(bytes, *open("http://sim.test/page"), 1000), 100u);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(WebStatusTest, FailedReadsReportTheTransferError)
{
    std::vector<char> data;
    // A broken transfer returns 0 although data arrived, so the result and not the size tells
    // whether the read succeeded.
    EXPECT_EQ(readInternetData(data, *open("http://sim.test/broken"), 0), 0u);
    EXPECT_EQ(data.size(), 6000u) << "what came stays, without the zero byte";
    QByteArray bytes;
    EXPECT_EQ(readInternetBytes(bytes, *open("http://sim.test/broken"), 0), 0u);
    EXPECT_EQ(bytes.size(), 6000);

    // One message for each of the two failed reads.
    ASSERT_EQ(g_messages.size(), 2u);
    for (const RuntimeMessage& m : g_messages) {
        EXPECT_EQ(m.kind(), RuntimeMessageKind::ExecutionError);
        EXPECT_EQ(m.text(), QStringLiteral("Internet error 28: Timeout was reached."));
    }
    QString text;
    // Reporting does not clear the last error; it can still be asked for.
    EXPECT_EQ(internetErrorText(text), 28u);
    EXPECT_EQ(text, QStringLiteral("Timeout was reached"));
}

TEST_F(WebStatusTest, LastInternetErrorIsReportedOnlyWhenThereIsOne)
{
    QString text = QStringLiteral("untouched");
    EXPECT_EQ(internetErrorText(text), 0u);
    EXPECT_EQ(text, QStringLiteral("untouched"));
    // Without an error the report returns 0 and sends nothing.
    EXPECT_EQ(reportLastInternetError(), 0u);
    EXPECT_TRUE(g_messages.empty());

    // A refused redirect is the last error like any other.
    platform::SimWebResponse moved;
    moved.status = 302;
    moved.headers = {{"Location", "http://plain.test/"}};
    m_sim.setResponse(QStringLiteral("https://secure.test/"), moved);
    platform::WebRequest request;
    request.url = QStringLiteral("https://secure.test/");
    platform::WebError error;
    // The redirect leads from https to http, so open itself fails and gives no transfer. The error
    // is read from the global state, not from the error argument.
    EXPECT_EQ(m_sim.open(request, error), nullptr);
    EXPECT_EQ(reportLastInternetError(), platform::WebErrorCode::InsecureRedirect);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages.front().text(), QStringLiteral("Internet error 1: Redirect to an insecure address refused."));
}

} // namespace
