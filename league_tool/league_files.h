// The few file operations of the league's program that the platform's files do not give: files
// made only when they do not exist yet (the busy flag, the secret key, a probe of a folder), an
// append to a mailer's flow file, a look at who may read the key, and moving and removing the
// packets the exchange has handled.
#pragma once

#include <string>
#include <string_view>

// What became of making a new file.
struct NewFile {
  int MakeError = 0;   // it could not be made: this error number (EEXIST when it was there)
  int WriteError = 0;  // it was made but its content not written; it has been removed again
};
// Makes a file that must not exist yet, with content, flushed to the disk. An owner-only file is
// readable and writable by its owner alone, whatever the umask; another is readable by all, as
// far as the umask lets it.
NewFile MakeNewFile(const std::string& path, std::string_view content, bool ownerOnly);

// Appends text to the end of a regular file, made readable by all when it does not exist, and
// flushes it to the disk: 0, or the error number.
int AppendToFile(const std::string& path, std::string_view text);

// Whether a regular file can be read by its owner alone: 0 with ownerOnly set, or the error
// number when it cannot be opened.
int ReadableByOwnerOnly(const std::string& path, bool& ownerOnly);

// Renames a file within its file system: 0, or the error number.
int MoveFile(const std::string& from, const std::string& to);
// Removes a file; one that is gone already is no fault.
void RemoveFile(const std::string& path);
