#pragma once

#include <QString>

namespace arvella {

// Reads a script from a local or UNC path or an ftp, http or https URL into text.
//
// Encrypted scripts (".arxc", ".arv"): decrypted with the password, defaultFilePassword() when it
// is empty; a host other than the desktop shell hands the password over encrypted with
// hostPasswordKey(). The key is made from the password's UTF-8 bytes, and once more from its
// Latin-1 bytes when that fails for a non-ASCII password (scripts saved by the shell). The text is
// the plaintext before its first zero byte, read as UTF-8 when it is valid UTF-8, else as Latin-1.
//
// Other scripts: decoded by decodeText, UTF-8 only for the current formats (".arx"), the locale
// encoding, UTF-8 and then every encoding for the legacy ones.
//
// Every failure is sent as an execution error and answered with false, text unchanged:
// "File not found. Please verify that the file path '%1' is correct." (encrypted, unreadable),
// "Unable to open file '%1'. %2" (plain, unreadable, with the failure's detail),
// "Failed to read '%1'. The file is empty." (encrypted, no text at all) and
// "Failed to read '%1'. The password is incorrect.". A plain script that no encoding reads is a
// script warning, "Could not find a valid encoding for: '%1'.", answered with true and an empty
// text. The password never appears in a message.
bool readScript(QString& text, const QString& path, const QString& password, const QString& ftpUser = QString(),
                const QString& ftpPassword = QString());

} // namespace arvella
