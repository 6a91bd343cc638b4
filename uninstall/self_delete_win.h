#pragma once

// Clears this executable's read-only attribute, writes the self-deleting batch under a name of its
// own in the temporary folder and starts it through the command processor (by its full path, in
// the Windows folder as its working folder), hidden, suspended and at idle priority; raises this
// process to the top and then lets the batch run: it deletes this executable once the process has
// exited, removes its folder and itself. Failures end it silently.
void LaunchSelfDelete();

// Creates `path` as a new file for writing (an existing file is never reused or replaced:
// INVALID_HANDLE_VALUE with ERROR_FILE_EXISTS), with an access list of its own that only the
// system, the administrators and this process's user may use: the batch runs with the
// uninstaller's rights. Where the platform has no access lists (Windows 9x) the file gets the
// default ones. INVALID_HANDLE_VALUE when it cannot be created.
void* CreateBatchFile(const char* path);
