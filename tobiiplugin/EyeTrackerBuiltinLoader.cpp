/*
 * Matches a plug-in name against the one carried in the program and hands the engine that
 * plug-in's create and destroy functions.
 */
#include "tobiiplugin/EyeTrackerBuiltinLoader.h"

#include "tobiiplugin/TobiiEyeTracker.h"
#include "platform/tobii/TobiiSdk.h"

#include <QDebug>

namespace {

bool isTobii(const QString& name)
{
    return name.compare(QLatin1String("Tobii"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool EyeTrackerBuiltinLoader::isBuiltin(const QString& name)
{
    if (!isTobii(name))
        return false;
    // A matching name alone is not enough: without an SDK the answer is false, with a debug line
    // saying why.
    if (tobiisdk::sdk() != nullptr)
        return true;
    qDebug().noquote() << QStringLiteral(
                              "Built-in eye tracker plugin '%1' needs an eye-tracker SDK; none is present "
                              "(ARVELLA_TOBII_SDK).")
                              .arg(name);
    return false;
}

bool EyeTrackerBuiltinLoader::load(const QString& name, arvella::CreateEyeTrackerFunction* create,
                                   arvella::DestroyEyeTrackerFunction* destroy)
{
    // Cleared before the checks, so a refused call leaves no stale function pointer with the
    // caller.
    if (create != nullptr)
        *create = nullptr;
    if (destroy != nullptr)
        *destroy = nullptr;
    if (!isTobii(name) || create == nullptr || destroy == nullptr)
        return false;
    *create = &tobiiplugin::CreateEyeTracker;
    *destroy = &tobiiplugin::DestroyEyeTracker;
    return true;
}
