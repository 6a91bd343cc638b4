// The jukebox over a hidden list-box and the media control interface.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <new>

#include "data_folder_win.h"
#include "jukebox_list.h"
#include "jukebox_win.h"
#include "settings_key_win.h"
#include "shared_random.h"
#include "song_search.h"

static_assert(sizeof(MCIDEVICEID) == sizeof(uint32_t), "SongDevice holds an MCI device identifier");

namespace {

// The child identifier of the hidden song list under the scene window.
constexpr int kSongListChildId = 729;

// The list-box as the jukebox's string list.
class ListBoxSongs : public SongListStore {
public:
    explicit ListBoxSongs(HWND list) : list_(list) {}

    int32_t Count() override { return static_cast<int32_t>(SendMessageA(list_, LB_GETCOUNT, 0, 0)); }

    bool Read(int32_t index, char (&text)[kPathSize]) override
    {
        const LRESULT length = SendMessageA(list_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length == LB_ERR || length < 0 || length >= static_cast<LRESULT>(kPathSize))
            return false;
        char item[kPathSize] = {};
        if (SendMessageA(list_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)) == LB_ERR)
            return false;
        std::memcpy(text, item, sizeof item);
        return true;
    }

    void Delete(int32_t index) override
    {
        SendMessageA(list_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    }

    void Insert(int32_t index, const char* text) override
    {
        SendMessageA(list_, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    }

private:
    HWND list_;
};

// Stop and close get an empty parameter block: some devices refuse a missing one.
void SendPlain(MCIDEVICEID device, UINT command, DWORD flags)
{
    MCI_GENERIC_PARMS none = {};
    mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(&none));
}

class MciSongPlayer : public SongPlayer {
public:
    explicit MciSongPlayer(HWND notifyWindow) : notifyWindow_(notifyWindow) {}

    void StopAndClose(uint32_t device) override
    {
        SendPlain(device, MCI_STOP, MCI_WAIT);
        SendPlain(device, MCI_CLOSE, MCI_WAIT);
    }

    uint32_t Open(const char* path) override
    {
        char deviceType[] = "MPEGVideo";
        MCI_OPEN_PARMSA open = {};
        open.lpstrElementName = path;
        open.lpstrDeviceType = deviceType;
        // The device that the system's table gives for the file's extension; failing that, the
        // "MPEGVideo" device, which plays what the table does not know (.mp3 on older systems).
        if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) == 0)
            return open.wDeviceID;
        open.wDeviceID = 0;
        if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_OPEN_TYPE,
                            reinterpret_cast<DWORD_PTR>(&open)) == 0)
            return open.wDeviceID;
        return 0;
    }

    bool Play(uint32_t device) override
    {
        // The whole song, with a notice to the scene window when it ends.
        MCI_PLAY_PARMS play = {};
        play.dwCallback = reinterpret_cast<DWORD_PTR>(notifyWindow_);
        return mciSendCommandA(device, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)) == 0;
    }

    void Close(uint32_t device) override { SendPlain(device, MCI_CLOSE, 0); }

private:
    HWND notifyWindow_;
};

// The scene window's song list, or null when it has no jukebox.
HWND SongListOf(HWND sceneWindow)
{
    return GetDlgItem(sceneWindow, kSongListChildId);
}

// Where the jukebox stands in its list: the list-box's own, in its user data.
JukeboxCursor& CursorOf(HWND list)
{
    return *reinterpret_cast<JukeboxCursor*>(GetWindowLongPtrA(list, GWLP_USERDATA));
}

// Creates the hidden list as a child of `parent` with the given identifier, sorted
// (case-insensitive, ascending) when asked, with the jukebox's state (shuffle mode, first pass,
// the next song past the end). Null when the list could not be created.
HWND CreateSongList(bool shuffle, HWND parent, int childId, bool sorted)
{
    const DWORD style = WS_CHILD | LBS_HASSTRINGS | (sorted ? LBS_SORT : 0);
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    HWND list = CreateWindowExA(0, "LISTBOX", "For Songs", style, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), instance,
                                nullptr);
    if (!list)
        return nullptr;
    // Freed by DestroySongList: the scene window ends its music before its children go.
    JukeboxCursor* cursor = new (std::nothrow) JukeboxCursor;
    if (!cursor) {
        DestroyWindow(list);
        return nullptr;
    }
    ResetJukeboxCursor(*cursor, shuffle ? 1 : 0);
    SetWindowLongPtrA(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cursor));
    return list;
}

// Adds one song's full path. False when the path does not fit in 259 characters, or the list
// refuses it.
bool AddSong(HWND list, const char* path)
{
    if (std::strlen(path) >= kPathSize)
        return false;
    return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path)) >= 0;
}

// Stops and closes the song in *songDevice, then opens and plays the next one, shuffling again at
// the end of the list when asked to. True when a song has started. The list's parent gets the
// completion notices.
bool PlayNextSong(HWND list, uint32_t* songDevice)
{
    ListBoxSongs songs(list);
    MciSongPlayer player(GetParent(list));
    return PlayNextListedSong(CursorOf(list), songs, player, SharedRandom(), songDevice);
}

// Destroys the list with its state: true when there was one, false when `list` is null.
bool DestroySongList(HWND list)
{
    if (!list)
        return false;
    delete &CursorOf(list);
    SetWindowLongPtrA(list, GWLP_USERDATA, 0);
    DestroyWindow(list);
    return true;
}

}  // namespace

void StartSceneMusic(HWND sceneWindow, const char* showFilePath, const char* showTitle,
                     uint32_t* songDevice)
{
    // In the preview pane the saver window is a child of the display settings: no music there.
    if (GetParent(GetParent(sceneWindow)) != nullptr)
        return;
    Win32SettingsRegistry registry;
    if (ReadSoundSetting(registry, showTitle) == 0)
        return;

    char path[kPathSize];
    if (!SongSearchPattern(showFilePath, path))
        return;
    const std::vector<std::string> songs = MatchingFileNames(path);
    // The first name found decides the mode for all of them.
    if (songs.empty())
        return;
    HWND list = CreateSongList(ShuffleFromFirstName(songs[0].c_str()), sceneWindow,
                               kSongListChildId, true);
    if (!list)
        return;
    for (const std::string& name : songs) {
        // A path too long for the list is left out.
        if (ReplaceFileName(path, name.c_str()))
            AddSong(list, path);
    }
    PlayNextSong(list, songDevice);
}

void OnSceneSongNotice(HWND sceneWindow, WPARAM notification, uint32_t* songDevice)
{
    HWND list = SongListOf(sceneWindow);
    if (notification == MCI_NOTIFY_SUCCESSFUL && list)
        PlayNextSong(list, songDevice);
}

void EndSceneMusic(HWND sceneWindow, uint32_t* songDevice)
{
    if (!DestroySongList(SongListOf(sceneWindow)))
        return;
    if (*songDevice != 0) {
        SendPlain(*songDevice, MCI_STOP, MCI_WAIT);
        SendPlain(*songDevice, MCI_CLOSE, MCI_WAIT);
    }
    *songDevice = 0;
}
