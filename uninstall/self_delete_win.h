#pragma once

// Writes "\DelUS.bat" on the current drive and starts it hidden, suspended and at idle priority,
// raises this process to the top and then lets the batch run: it deletes this executable once the
// process has exited, removes its folder and itself. Failures end it silently.
void LaunchSelfDelete();

// Creates `path` anew for writing (an existing file is deleted first, never reused, since its access
// list would stay), with an access list of its own that only the system, the administrators and
// this process's user may use: the batch runs with the uninstaller's rights, and on a drive other
// than the system's any user may create files in the root. Where the platform has no access lists
// (Windows 9x) the file gets the default ones. INVALID_HANDLE_VALUE when it cannot be created.
void* CreateBatchFile(const char* path);
