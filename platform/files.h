// Files as the door meets them: paths written the DOS way, whole-file reads, and the text-line
// rule that drop files and configuration files share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The longest text the door keeps; a longer line keeps its first 255 characters.
inline constexpr std::size_t MaxTextLength = 255;

// A path as the sysop or the BBS wrote it, as Linux can open it: a backslash separates like a
// slash, and a name that does not exist in its letter case is looked up case-insensitively in
// its folder (the first match in name order). The door's own files keep their names as given.
std::string ResolveDosPath(std::string_view path);

// The whole content of a regular file, or nothing (errno set) when it cannot be opened or is
// not a regular file.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces a file with new content in one step: the content goes to a new file in the same
// directory, which is flushed to the disk and then renamed over the old one. A reader or a
// crash at any moment finds the old file or the new one, whole. 0, or the error number of the
// failure (the old file is then untouched and the new one removed).
int ReplaceFile(const std::string& path, std::string_view content);

// The lines of a text: each line ends at CR LF, a bare CR or a bare LF; a Ctrl-Z ends the
// text; each line keeps its first 255 characters. A last line without an end still counts.
std::vector<std::string> SplitTextLines(std::string_view text);

// Line n (1-based) of lines, or an empty text past the end.
std::string LineAt(const std::vector<std::string>& lines, std::size_t n);

// Characters first to last (1-based) of a text, shorter or empty when the text is shorter.
std::string CharactersOf(std::string_view text, std::size_t first, std::size_t last);

// The number rule of the door: leading blanks skipped, an optional sign, then decimal digits
// to the end of the text; anything else, or no digit at all, gives 0.
long long NumberOf(std::string_view text);
