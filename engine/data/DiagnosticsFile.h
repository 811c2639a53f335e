#pragma once

namespace arvella {

class Script;

// The property dump: when the environment variable ARDIAGNOSTICS exists (an empty value counts),
// every script property with its current value, one tab-separated line each under the header
// "parenttype parentname name value index id", in the registry's order, written as UTF-8 to
// "<script base name>_properties.txt" beside the script (in a hosted run: in the folder the
// variable names). The placeholder trial, block and expt are left out, and so are the values of
// the passwords and encryption keys, which are secrets. Selectors are not advanced while values
// are read. File errors are reported; false when the dump was asked for and not written.
bool writeDiagnosticsFile(Script& script);

} // namespace arvella
