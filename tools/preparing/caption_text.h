// The words of a photograph's caption: the date it was taken as people write it, its file's name,
// or its line of a caption file. Text only; drawing it is photo_caption.h's work.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A caption file: one caption per line, UTF-8, in the order the show holds the photographs. A
// byte-order mark at the start, a carriage return before a line's end and a last line without an
// end are all taken; an empty line is a photograph without a caption. A tab counts as a space.
// False with `error` (one line) when the bytes are not UTF-8 text: a sequence UTF-8 forbids
// (overlong, a surrogate, beyond U+10FFFF, cut short) or a control character.
bool ReadCaptionLines(const std::vector<uint8_t>& bytes, std::vector<std::string>* lines,
                      std::string* error);

// "14 July 2024" from EXIF's "2024:07:14 10:31:07"; empty when the text is no real date (a
// camera without a clock writes "0000:00:00 00:00:00" or spaces).
std::string DateCaption(const std::string& exifTakenAt);

// A file's name without its extension ("IMG_0412" from "IMG_0412.HEIC"); bytes that are not UTF-8
// become U+FFFD and control characters spaces, since a name may hold anything but '/' and NUL.
std::string NameCaption(const std::string& fileName);

// The first `most` bytes of a text or fewer, never cutting a UTF-8 character in two.
std::string Utf8Prefix(const std::string& text, size_t most);
