#pragma once

// Zip archives written for tests with minizip's writer (packages of scripts and their files).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

#include <zip.h>

namespace arvella::testsupport {

using ZipEntries = std::vector<std::pair<QByteArray, QByteArray>>;

// Writes a zip archive of the entries (name, contents), replacing the file.
inline void writeZipArchive(const QString& path, const ZipEntries& entries)
{
    zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        if (!data.isEmpty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

} // namespace arvella::testsupport
