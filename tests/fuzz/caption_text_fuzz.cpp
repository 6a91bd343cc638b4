// kvprepare's caption texts over any bytes: a caption file's lines, a file name's caption and a
// date caption. Every line taken is UTF-8 without a line end or control character, there are never
// more lines than line ends plus one, and what a name or a date gives is always UTF-8 text.
#include <string>
#include <vector>

#include <glib.h>

#include "caption_text.h"
#include "fuzz_support.h"

namespace {

bool PlainText(const std::string& text)
{
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return false;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
    }
    return text.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<std::string> lines;
    std::string error;
    if (ReadCaptionLines(bytes, &lines, &error)) {
        size_t ends = 0;
        for (uint8_t byte : bytes)
            ends += byte == '\n';
        FUZZ_CHECK(lines.size() <= ends + 1);
        for (const std::string& line : lines)
            FUZZ_CHECK(PlainText(line));
    } else {
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    }
    const std::string name(data, data + size);
    FUZZ_CHECK(PlainText(NameCaption(name.substr(0, name.find('\0')))));
    const std::string date = DateCaption(name);
    FUZZ_CHECK(date.empty() || PlainText(date));
    return 0;
}
