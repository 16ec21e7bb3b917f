// Text as the Windows API takes it: the program's UTF-8 strings (paths, mostly) as UTF-16 wide
// strings and back.
#pragma once

#include <string>
#include <string_view>

// The UTF-16 form of UTF-8 text; bytes that are not UTF-8 become U+FFFD, as the system turns them.
std::wstring WideFromUtf8(std::string_view text);
// The UTF-8 form of UTF-16 text.
std::string Utf8FromWide(std::wstring_view text);
