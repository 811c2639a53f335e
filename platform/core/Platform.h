#pragma once

namespace arvella::platform {

// Which implementation stands behind every platform service of this process.
enum class Backend
{
    Real, // the operating system's own services: the default
    Sim   // deterministic simulated services for tests and headless runs
};

// The backend named by the environment variable ARVELLA_PLATFORM: "sim" or "real" in any case.
// Unset or empty means Real. Any other value also means Real, never Sim, and is reported once on
// stderr so that a misspelt "sim" cannot go unnoticed. Reads the environment on every call;
// the service accessors (clock(), prompts()) decide once, on their first use.
Backend selectedBackend();

} // namespace arvella::platform
