#pragma once

// Starts the test servers of this folder as child processes on 127.0.0.1 with a free port, waits
// until they answer and stops them again. Header only: every test program that talks to a real
// server includes it.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace arvella::testing {

class TestServer
{
public:
    enum class Kind
    {
        Http,
        Ftp,
    };

    TestServer() = default;
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    ~TestServer() { stop(); }

    // Where the server scripts are, from the build: __FILE__ may be relative to the build folder (a
    // compiler cache rewrites it so), and tests run in folders of their own.
    static QString serversFolder() { return QString::fromUtf8(ARVELLA_TEST_SUPPORT); }

    // The first Python that can run the server: the ftp server needs pyftpdlib, which the
    // system's interpreter has even where another python3 comes first on the PATH.
    static QString python(Kind kind)
    {
        static QString found[2];
        QString& cached = found[kind == Kind::Ftp ? 1 : 0];
        if (cached.isEmpty())
            cached = findPython(kind);
        return cached;
    }

    static QString findPython(Kind kind)
    {
        const QStringList candidates = {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")};
        for (const QString& candidate : candidates) {
            QProcess probe;
            const QString module = kind == Kind::Ftp ? QStringLiteral("pyftpdlib") : QStringLiteral("http.server");
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import %1").arg(module)});
            if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }

    // Starts the server with the extra arguments; false (with why()) when it does not come up.
    bool start(Kind kind, const QStringList& arguments)
    {
        // Requests to our own servers must never go through a proxy from the environment.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);

        const QString interpreter = python(kind);
        if (interpreter.isEmpty()) {
            m_why = QStringLiteral("no python3 with the server's modules");
            return false;
        }
        const QString script = serversFolder() +
                               (kind == Kind::Ftp ? QStringLiteral("/ftp_server.py") : QStringLiteral("/http_server.py"));
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->start(interpreter, QStringList{script} + arguments);
        if (!m_process->waitForStarted(10000)) {
            m_why = QStringLiteral("could not start %1").arg(interpreter);
            return false;
        }
        QByteArray line;
        while (!line.contains('\n')) {
            if (!m_process->waitForReadyRead(15000)) {
                m_why = QStringLiteral("no port from the server: %1")
                            .arg(QString::fromUtf8(m_process->readAllStandardError()));
                return false;
            }
            line += m_process->readAllStandardOutput();
        }
        const QList<QByteArray> words = line.trimmed().split(' ');
        m_port = words.size() == 2 && words.at(0) == "PORT" ? words.at(1).toInt() : 0;
        if (m_port <= 0) {
            m_why = QStringLiteral("unexpected first line: %1").arg(QString::fromUtf8(line));
            return false;
        }
        if (!answers(m_port)) {
            m_why = QStringLiteral("the server does not answer on port %1").arg(m_port);
            return false;
        }
        return true;
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->kill(); // our own child, by its process id
        m_process->waitForFinished(10000);
        m_process.reset();
    }

    int port() const { return m_port; }
    QString why() const { return m_why; }
    // "scheme://127.0.0.1:port" followed by path.
    QString url(const QString& scheme, const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
    }

private:
    static bool answers(int port)
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (socket < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(socket);
        return connected;
    }

    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_why;
};

// A self-signed certificate for 127.0.0.1 made with openssl into folder; false when openssl fails.
inline bool makeTestCertificate(const QString& folder, QString& certificate, QString& key)
{
    certificate = folder + QStringLiteral("/cert.pem");
    key = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

} // namespace arvella::testing
