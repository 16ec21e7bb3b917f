// The text rules that drop files, configuration files and the door's own texts share: a text
// keeps at most 255 characters, a file's lines end in any of the ways DOS and Unix end them, and
// numbers are read from text by one rule everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest text the door keeps; a longer line keeps its first 255 characters.
inline constexpr std::size_t MaxTextLength = 255;

// The lines of a text: each line ends at CR LF, a bare CR or a bare LF; a Ctrl-Z ends the
// text; each line keeps its first kept characters (255, or as many as it has for lines that
// hold paths). A last line without an end still counts.
std::vector<std::string> SplitTextLines(std::string_view text, std::size_t kept = MaxTextLength);

// Line n (1-based) of lines, or an empty text past the end.
std::string LineAt(const std::vector<std::string>& lines, std::size_t n);

// Characters first to last (1-based) of a text, shorter or empty when the text is shorter.
std::string CharactersOf(std::string_view text, std::size_t first, std::size_t last);

// The number rule of the door: leading blanks skipped, an optional sign, then decimal digits
// to the end of the text; anything else, or no digit at all, gives 0.
long long NumberOf(std::string_view text);
