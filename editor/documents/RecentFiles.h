#pragma once

#include <QFileInfo>
#include <QList>

// The recently used documents, most recent first, kept in the settings store inside the
// preferences' group (ARConfig::group) under "File1" to "File9", each the absolute path; an empty
// value ends the list.
inline constexpr int MaxRecentFiles = 9;

// Replaces the list by the stored one: the keys in order up to the first empty one.
void loadRecentFiles(QList<QFileInfo>& files);
// Stores the first nine entries and empties the keys after them.
void saveRecentFiles(const QList<QFileInfo>& files);
// Removes the first entry with the file's absolute path, ignoring case.
void removeRecentFile(QList<QFileInfo>& files, const QFileInfo& file);
