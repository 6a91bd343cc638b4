// The jukebox: the show's songs, played one after another through the media control interface
// while the saver runs full screen. The songs are the files "juk?????.*" beside the show file;
// their full paths are kept in a hidden list-box (a child of the scene window, used as a sorted
// string list) and each finished song (MM_MCINOTIFY with MCI_NOTIFY_SUCCESSFUL, sent to the scene
// window) starts the next. At the end of the list it starts again from the top, shuffled anew when
// the first song name found has '_' as its fourth character (juk_0001.mp3); a reshuffle never
// starts with the song that has just ended. A song that cannot be opened or played ends the music
// for the rest of the run.
//
// The scene window takes part at three points; it owns SongDevice (the MCI device of the song now
// playing, 0 when none) and hands its address in:
//
//   WM_CREATE, after the picture order is drawn:
//       StartSceneMusic(window, showFilePath, showTitle, &state.SongDevice);
//   MM_MCINOTIFY:
//       OnSceneSongNotice(window, wParam, &state.SongDevice); return 0;
//   WM_DESTROY, before the timers and the rendering context are released:
//       EndSceneMusic(window, &state.SongDevice);
//
// The list-box owns the rest of the jukebox's state (where it stands in the list), so each scene
// window has a jukebox of its own. Everything runs on the scene window's thread.
#pragma once
#include <windows.h>

#include <cstdint>

// Starts the songs, but only in a full-screen run (the scene window's parent has no parent of its
// own; in the preview pane it has one) and only when "Sound" under the show's SettingsKey is not 0
// (a missing key or value means sound on). Finds the songs beside the show file, fills the list
// and starts the first song. Silent when any of this finds nothing or fails.
void StartSceneMusic(HWND sceneWindow, const char* showFilePath, const char* showTitle,
                     uint32_t* songDevice);

// A completion notice: MCI_NOTIFY_SUCCESSFUL starts the next song; any other code (superseded,
// aborted, failure) starts nothing.
void OnSceneSongNotice(HWND sceneWindow, WPARAM notification, uint32_t* songDevice);

// Ends the music: destroys the list, stops and closes the song now playing, and sets
// *songDevice to 0. Does nothing when there is no list.
void EndSceneMusic(HWND sceneWindow, uint32_t* songDevice);
