// The stored background screen of the set-up form: ANSI text in ten pieces of at most 255
// characters, written to the console in order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::size_t ConfigBackgroundPieces = 10;

extern const std::array<std::string_view, ConfigBackgroundPieces> ConfigBackground;
