// What every benchmark says about its targets, in one form that scripts/bench reads.
//
// A benchmark prints what it measured as it likes, and one line per target it checks:
//   target: NAME FIGURE UNIT <= LIMIT UNIT met
//   target: NAME FIGURE UNIT >= LIMIT UNIT MISSED
// and ends with BenchTargets::exitCode(): 0 when every target was met, 1 when one was missed. A
// benchmark that could not measure (no display, a run that failed) ends with 2 and says why on
// stderr. With --quick a benchmark takes smaller sizes and scales its targets to them, so that the
// whole set runs in under a minute.

#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace arvella::bench {

class BenchTargets
{
public:
    // A figure that should stay at or under its limit (a time, a memory size, an error).
    void atMost(const std::string& name, double figure, double limit, const char* unit)
    {
        report(name, figure, limit, unit, "<=", figure <= limit);
    }

    // A figure that should reach its limit (a rate, a share saved).
    void atLeast(const std::string& name, double figure, double limit, const char* unit)
    {
        report(name, figure, limit, unit, ">=", figure >= limit);
    }

    bool allMet() const { return m_missed == 0; }
    int exitCode() const { return m_missed == 0 ? 0 : 1; }

private:
    void report(const std::string& name, double figure, double limit, const char* unit, const char* op,
                bool met)
    {
        if (!met)
            ++m_missed;
        std::printf("target: %s %.3f %s %s %.3f %s %s\n", name.c_str(), figure, unit, op, limit, unit,
                    met ? "met" : "MISSED");
        std::fflush(stdout);
    }

    int m_missed = 0;
};

// True when the arguments hold --quick.
inline bool quickRun(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            return true;
    }
    return false;
}

// The integer after the option name in the arguments ("--trials 100"), or fallback.
inline int intArgument(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

} // namespace arvella::bench
