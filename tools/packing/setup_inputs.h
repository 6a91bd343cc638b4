// What a setup program is made of, checked before anything is built: the saver's name and the
// publisher text (UTF-8 on the command line, Windows-1252 in the setup program and on the target
// machine), the show file, the songs and the two Windows programs of the saver's build.
#pragma once
#include <cstdint>
#include <string>

#include "limits_and_keys.h"

// The longest saver name, in bytes of the ANSI code page. With it the longest default path,
// "C:\Program Files (x86)\<name>\<name>.dat", stays well inside the 259 characters that the saver
// and the uninstaller hold a path in.
constexpr size_t kLongestSaverName = 100;
constexpr size_t kLongestPublisher = 200;
// Songs are installed as juk00001.* to juk99999.*.
constexpr size_t kMostSongs = 99999;
constexpr int32_t kMostShowPictures = kMaxPictureCount;

// UTF-8 text as Windows-1252 bytes. False, with `error` naming the first character that does not
// fit (or saying that the text is not UTF-8), otherwise.
bool Utf8ToWindows1252(const std::string& utf8, std::string* ansi, std::string* error);
// Windows-1252 text as UTF-8 (an undefined byte becomes U+FFFD).
std::string Windows1252ToUtf8(const std::string& ansi);

// The saver's name as it becomes <name>.scr, <name>.dat, the folder name and the registry key
// name: Windows-1252, no control characters, none of \ / : * ? " < > | %, no leading space, no
// trailing space or dot, not a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9
// and COM or LPT with a superscript digit, also with an extension), not beginning with "juk" in its
// long or 8.3 short name (the songs' pattern), at most kLongestSaverName bytes. `ansi` gets the
// name's bytes.
bool CheckSaverName(const std::string& utf8, std::string* ansi, std::string* error);

// A free text for the setup program and the uninstall entry (the publisher): Windows-1252, no
// control characters, at most `longest` bytes.
bool CheckPlainText(const std::string& what, const std::string& utf8, size_t longest,
                    std::string* ansi, std::string* error);

// A package identity as given (--package-id): 1 to 64 ASCII letters, digits, '.', '-' and '_'.
bool CheckPackageId(const std::string& id, std::string* error);
// The identity of a package when none is given: from the publisher and the saver's name (both
// Windows-1252), so that every build of one saver by one publisher is the same package.
std::string DefaultPackageId(const std::string& publisher, const std::string& name);

// A show file as kvshow writes it and the saver plays it: header, texts and picture table inside
// the file; a book, card, pyramid or cube at distance 0..3; 1 to 1024 entries, at least one
// picture; every picture a JPEG stream whose header decodes, of a size the saver decodes.
// `title` gets the show's title.
bool CheckShowFile(const std::string& path, std::string* title, std::string* error);

enum class SongKind { Wave, Mpeg, Midi };

// A song by its extension (.wav, .mp3, .mid, any case) and its first bytes (RIFF/WAVE, an ID3 tag
// or an MPEG audio frame, MThd). `extension` gets the installed extension in lower case.
bool CheckSong(const std::string& path, std::string* extension, std::string* error);

// The installed name of the song at `index` (from 0): juk00001.wav, juk00002.mp3, ...
std::string InstalledSongName(size_t index, const std::string& extension);

// The machine type of a Windows program (0x014C i386, 0x8664 amd64); false for a file that is not
// one.
bool ReadProgramMachine(const std::string& path, uint16_t* machine, std::string* error);
