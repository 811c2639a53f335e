#pragma once

#include <QString>

namespace arvella {

// Unpacks a script package (a zip archive, ".arzip") into a new folder beside it and chooses the
// script inside, so that it can be read and built like any other.
//
// The folder is named by the package's base name (its file name up to the first dot); when an
// entry of that name exists already, "base (1)", "base (2)" and so on up to "base (1000)". The
// script is base.arx when the package holds it, else base.arxc, else the first *.arx or *.arxc
// file of the folder in name order. With deletePackage the package file is removed after a
// successful extraction; a package that cannot be removed draws the script warning "Failed to
// delete '%1' after extraction." and the extraction goes on.
//
// True with scriptPath set to the chosen script's absolute path. False with errorText set (the
// caller shows it: the editor in a box, the command line on its output), scriptPath unchanged:
// "Unable to open file '%1'.", "Giving up trying to create a unique directory name to extract '%1'
// into.", "Failed to extract experiment from '%1'.\nError: %2", "Failed to enter directory '%1'."
// or "Failed to find any experiments in '%1' extracted from %2.". The extracted folder stays when
// no script is found in it.
bool extractScriptPackage(const QString& packagePath, QString& scriptPath, QString& errorText,
                          bool deletePackage);

} // namespace arvella
