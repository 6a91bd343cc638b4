/*
 * Builds an EXIF block with libexif that holds the orientation and, when given, the date taken,
 * saves it to bytes and splices it into a copy of the JPEG as an APP1 segment placed directly
 * after the two-byte start marker. AddEntry makes and attaches each tag; WithExif owns the
 * ExifData and frees the saved block.
 */
#include "photo_tagging.h"

#include <cstdlib>
#include <cstring>

#include <libexif/exif-data.h>

namespace {

// The IFD takes its own reference when the entry is added, so the caller drops the one from
// exif_entry_new with exif_entry_unref once it has filled the entry.
void AddEntry(ExifData* exif, ExifIfd ifd, ExifTag tag, ExifEntry** made)
{
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[ifd], entry);
    exif_entry_initialize(entry, tag);
    *made = entry;
}

}  // namespace

std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg, int orientation,
                              const std::string& takenAt)
{
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return {};
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = nullptr;
    AddEntry(exif, EXIF_IFD_0, EXIF_TAG_ORIENTATION, &entry);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, ExifShort(orientation));
    exif_entry_unref(entry);
    // Nineteen characters is the length of "YYYY:MM:DD HH:MM:SS"; the copy takes 20 bytes so the
    // terminating NUL is written too, and only into a buffer of at least that size.
    if (takenAt.size() == 19) {
        AddEntry(exif, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, &entry);
        if (entry->data && entry->size >= 20)
            std::memcpy(entry->data, takenAt.c_str(), 20);
        exif_entry_unref(entry);
    }
    unsigned char* block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &block, &size);
    exif_data_unref(exif);
    std::vector<uint8_t> out;
    // The segment length counts its own two bytes plus the block and must fit in 16 bits: a
    // 100-byte block gives 102, written 0x00 0x66. Otherwise the result stays empty.
    if (block && size + 2 <= 0xFFFF) {
        out.assign(jpeg.begin(), jpeg.begin() + 2);
        out.push_back(0xFF);
        out.push_back(0xE1);
        out.push_back(uint8_t((size + 2) >> 8));
        out.push_back(uint8_t((size + 2) & 0xFF));
        out.insert(out.end(), block, block + size);
        out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    }
    std::free(block);
    return out;
}
