#pragma once

// Skips for a test whose environment cannot be set up here: no Xvfb, a test server that does not
// start, no openssl, no pseudo-terminal... On a developer's machine such a test is skipped. In
// continuous integration (CI set and not empty) it fails instead: that machine is set up for every
// test, so a missing piece is a broken machine, and a skip there would pass unnoticed.
//
// Skips that are a choice of configuration (a test for the offscreen platform run on X11, a test of
// the simulated platform run on the real one) stay plain GTEST_SKIPs.

#include <gtest/gtest.h>

#include <QtGlobal>

namespace arvella::testsupport {

inline constexpr const char* ContinuousIntegrationVariable = "CI";

// True where environment skips fail: the variable CI is set and not empty.
inline bool environmentSkipsFail()
{
    return !qEnvironmentVariableIsEmpty(ContinuousIntegrationVariable);
}

} // namespace arvella::testsupport

// Ends the current test (or SetUp) as skipped because of reason (a std::string or a C string), or as
// failed where CI is set. Like GTEST_SKIP it returns from the function it is in.
#define ARVELLA_ENVIRONMENT_SKIP(reason)                                                                     \
    do {                                                                                                     \
        if (::arvella::testsupport::environmentSkipsFail())                                                  \
            GTEST_FAIL() << "the test's environment could not be set up: " << (reason)                       \
                         << " (CI is set, where every test must run)";                                       \
        else                                                                                                 \
            GTEST_SKIP() << (reason);                                                                        \
    } while (false)
