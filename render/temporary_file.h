// The one temporary file that a whole-or-nothing write goes through. While it
// exists, a signal that ends the process (any of platform/ending_signals.h's)
// removes it first, and the process then ends as the signal would.
#pragma once

#include <string>

// Makes a new empty file, readable and writable by the user alone, with a short
// unique name in folder ("" for the current one, else ending in '/'); its
// descriptor, or -1 with errno set. One at a time: the last one made is the one
// the calls below act on.
int CreateTemporary(const std::string& folder);

// Renames the temporary to target, after which signals leave it alone; false
// with errno set when that fails (the temporary is still there).
bool RenameTemporary(const std::string& target);

// Renames the temporary to target only where nothing has that name: a file or a
// link there (which is not followed) is left as it is, and errno is EEXIST;
// false with errno set when that fails (the temporary is still there).
bool MoveTemporaryToNewName(const std::string& target);

// Removes the temporary, if there is one.
void RemoveTemporary();
