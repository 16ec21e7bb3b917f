// Checks of what a screen shows, for the messages of failed tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/text/screen_model.h"

// The code page 437 text from a column of a row in one colour; a blank shows only its
// background, so only that is asked of it.
testing::AssertionResult ShowsTextIn(const ScreenModel& screen, int column, int row,
                                     std::string_view cp437Text, std::uint8_t attribute);
