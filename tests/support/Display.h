// Tests that need the X display. CTest runs them with
// COURTSIDE_TEST_REQUIRE_DISPLAY=1, and then a missing display is a failure:
// a skip would count as a pass. Only a test program run by hand without a
// display skips, and says why.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

inline bool displayMissing() {
    const char* name = std::getenv("DISPLAY");
    return name == nullptr || *name == '\0';
}

inline bool displayRequired() {
    const char* required = std::getenv("COURTSIDE_TEST_REQUIRE_DISPLAY");
    return required != nullptr && *required != '\0' && *required != '0';
}

}  // namespace testsupport

// In a test body or a SetUp: returns from it, failed or skipped, when there
// is no display.
#define COURTSIDE_REQUIRE_DISPLAY()                                                                           \
    do {                                                                                                      \
        if (!::testsupport::displayMissing()) break;                                                          \
        if (::testsupport::displayRequired())                                                                 \
            FAIL() << "no X display (DISPLAY is not set) and COURTSIDE_TEST_REQUIRE_DISPLAY says this run "   \
                      "needs one";                                                                            \
        GTEST_SKIP() << "no X display (DISPLAY is not set): run it under scripts/test.sh or "                 \
                        "scripts/with-display.sh, or set DISPLAY";                                            \
    } while (0)
