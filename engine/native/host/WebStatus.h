#pragma once

#include "platform/web/IWebTransfer.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace arvella {

// Helpers for code that talks to web servers through platform::IWebTransfer (the data upload, the
// update check): the status test, reading a reply to its end and reporting the last transfer
// failure. The "last Internet error" is platform::lastWebError(), whose code is libcurl's.

// 0 for a status below 400. Otherwise hresult::Fail with status set and text set to the server's
// status text, or "HTTP status code %1" when it sent none. A transfer without any status (no reply
// line came) fails at once and leaves status and text alone.
qint32 checkHttpStatus(const platform::IWebTransfer& request, quint32& status, QString& text);

// Reads the transfer's body into out, followed by one zero byte, in chunks of 65536 bytes (or
// limit, when smaller), to its end or limit bytes when limit > 0; returns the byte count. A failed
// read sends "Internet error %1: %2." and returns 0; out keeps what was read, without the zero.
quint32 readInternetData(std::vector<char>& out, platform::IWebTransfer& transfer, quint32 limit);

// The same into a byte array, which is cleared first.
quint32 readInternetBytes(QByteArray& out, platform::IWebTransfer& transfer, quint32 limit);

// Sends "Internet error %1: %2." for the thread's last transfer failure, when there is one, and
// returns its code (0 when none).
quint32 reportLastInternetError();

// The thread's last transfer failure: its code, and its text in text (left alone when none).
quint32 internetErrorText(QString& text);

} // namespace arvella
