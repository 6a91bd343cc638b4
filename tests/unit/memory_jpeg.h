// A libjpeg decoder over a JPEG stream in memory with its header read, for tests that look at what
// the library itself makes of a stream. libjpeg's own error handling applies: a broken stream ends
// the test program.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

class MemoryJpegDecoder {
public:
    explicit MemoryJpegDecoder(const std::vector<uint8_t>& jpeg)
    {
        decoder_.err = jpeg_std_error(&errors_);
        jpeg_create_decompress(&decoder_);
        jpeg_mem_src(&decoder_, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&decoder_, TRUE);
    }
    ~MemoryJpegDecoder() { jpeg_destroy_decompress(&decoder_); }
    MemoryJpegDecoder(const MemoryJpegDecoder&) = delete;
    MemoryJpegDecoder& operator=(const MemoryJpegDecoder&) = delete;

    jpeg_decompress_struct& Decoder() { return decoder_; }

private:
    jpeg_decompress_struct decoder_;
    jpeg_error_mgr errors_;
};
