#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// Failure codes of web transfers. They are the transfer library's (libcurl's) numbers, so a report
// such as "Internet error 28: ..." can be looked up; failures of our own checks use the nearest one.
namespace WebErrorCode {
inline constexpr quint32 Ok = 0;
inline constexpr quint32 UnsupportedProtocol = 1;
inline constexpr quint32 UrlMalformed = 3;
inline constexpr quint32 CouldNotResolveHost = 6;
inline constexpr quint32 CouldNotConnect = 7;
inline constexpr quint32 RemoteAccessDenied = 9;
inline constexpr quint32 PartialFile = 18;
inline constexpr quint32 WriteError = 23;
inline constexpr quint32 OutOfMemory = 27;
inline constexpr quint32 OperationTimedOut = 28;
inline constexpr quint32 TooManyRedirects = 47;
inline constexpr quint32 PeerFailedVerification = 60;
inline constexpr quint32 BadContentEncoding = 61;
inline constexpr quint32 FileSizeExceeded = 63;
inline constexpr quint32 LoginDenied = 67;
inline constexpr quint32 RemoteFileNotFound = 78;
inline constexpr quint32 InsecureRedirect = UnsupportedProtocol;
} // namespace WebErrorCode

// A failed web transfer: its code (WebErrorCode) and a description with the library's detail.
struct WebError
{
    quint32 code = WebErrorCode::Ok;
    QString text;

    bool failed() const { return code != WebErrorCode::Ok; }
};

// The calling thread's latest transfer failure, the stand-in for the system's last Internet error.
// Every open clears it; a failed open or read sets it.
WebError lastWebError();
void setLastWebError(const WebError& error);

} // namespace arvella::platform
