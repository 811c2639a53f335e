#pragma once

#include "editor/app/ARConfig.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <memory>

namespace editortest {

// The settings file of the program in the test's private config folder.
inline QString settingsFilePath()
{
    return ARConfig::createSettings()->fileName();
}

// Empties the whole settings store.
inline void clearSettings()
{
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    settings->clear();
    settings->sync();
}

} // namespace editortest
