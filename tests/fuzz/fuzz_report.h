#pragma once

// Turns a driver's failure into a GoogleTest failure that says what differs
// and, for a screen, writes both screens as PNG files.

#include <gtest/gtest.h>

#include <string>

#include "tests/fuzz/key_script_driver.h"
#include "tests/scenario.h"

namespace glow::fuzz {

inline ::testing::AssertionResult ranClean(const KeyRunReport& report, const std::string& name) {
    if (!report.failure) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << name << ": " << *report.failure;
    if (report.actualScreen && report.expectedScreen) {
        failure << "\n" << test::screensEqual(*report.actualScreen, *report.expectedScreen, name).message();
    }
    return failure;
}

}  // namespace glow::fuzz
