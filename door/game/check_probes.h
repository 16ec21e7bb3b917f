// What the node's check asks the system without changing anything: whether a folder can take
// new files, whether a file can be written in place, and whether a lock file's lock is free.
#pragma once

#include <string>

// 0 when a regular file stands at the path and this program may read it, else the error number
// (ENOENT when nothing is there).
int FileOpenError(const std::string& path);
// 0 when this program may create and rename files in the folder, else the error number.
int FolderWritable(const std::string& folder);
// 0 when this program may write the existing file in place, else the error number.
int FileWritableInPlace(const std::string& path);
// 0 when the existing lock file's exclusive lock could be taken at once (it is let go again at
// once), EAGAIN when another program holds it, else the error number of the open or the lock.
int LockFree(const std::string& path);
