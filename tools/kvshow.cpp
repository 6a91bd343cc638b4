// kvshow: writes a show file from JPEG pictures and presentation settings.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "show_file.h"
#include "show_writer.h"

namespace {

// Prefix for every message; the same name goes to RunTool, ReportError and WriteOutput.
const char kTool[] = "kvshow";

// Help text handed to RunTool. The option names listed here must match those that ParseOption and
// kShowHeaderByteFields accept. The defaults it names are the ones ParseArguments sets before any
// option is read.
const char kUsage[] =
    "usage: kvshow [options] OUT.dat [PICTURE...]\n"
    "\n"
    "Each PICTURE makes one picture table entry, in order (entries are counted from 0):\n"
    "  FILE.jpg       a JPEG file, stored as its own stream\n"
    "  -  or @empty   an entry with offset 0 (no picture)\n"
    "  @N             an entry sharing the stream of entry N, which must name a JPEG file\n"
    "  @raw:OFFSET    an entry whose offset is OFFSET as given (-2^31..2^31-1)\n"
    "  (a file whose name starts with @ is given as ./@name)\n"
    "\n"
    "Presentation settings (one signed byte each, -128..127; default 0 unless noted):\n"
    "  --faces N         0 book, 2 card, 5 pyramid, 6 cube\n"
    "  --orbit-copies N  --distance N  --orbit-main N  --orbit-step N\n"
    "  --spin-x N  --spin-y N (default 2)  --spin-z N\n"
    "  --slow N  --keep-order N  --tilt N  --pause N (default 3)  --turn-step N (default -3)\n"
    "  --cover-first N\n"
    "Texts:\n"
    "  --banner TEXT  --banner-file F (up to 2048 bytes, taken as they are)\n"
    "  --banner-fill-2048  (2048 letters A..Z repeating: no terminating zero)\n"
    "  --title TEXT (default empty)  --description TEXT  --description-file F\n"
    "Odd files:\n"
    "  --picture-count N  write N as PictureCount instead of the number of entries\n"
    "  --entry-extra N    the second four bytes of every entry (0..0xFFFFFFFF, default 0)\n"
    "  --truncate N       cut the file after N bytes\n"
    "Output:\n"
    "  --force            replace an existing OUT\n";

// How a PICTURE argument fills its table entry. Picture reads a JPEG into a new stream, and Share
// points at the stream of another Picture entry. Raw writes Number unchanged as the offset, which
// is also how - and @empty become offset 0.
enum class EntryKind { Picture, Share, Raw };

struct EntryArgument {
    EntryKind Kind = EntryKind::Raw;
    std::string Text;          // as given
    int64_t Number = 0;        // Share: the entry shared; Raw: the offset
};

// Classifies one PICTURE argument, and the order of tests matters. - and @empty are matched before
// the @ test, because @empty would otherwise be read as a share of entry "empty" and fail. @raw:
// is matched before @N for the same reason. Examples: "@3" gives Share 3, "@raw:-1" gives Raw -1,
// "pic.jpg" gives Picture, and "@x" is an error.
bool ParseEntry(const std::string& text, EntryArgument* entry, std::string* error)
{
    entry->Text = text;
    if (text == "-" || text == "@empty") {
        entry->Kind = EntryKind::Raw;
        entry->Number = 0;
        return true;
    }
    // Anything not starting with @, including an empty argument, is taken as a file name for
    // ReadPicture.
    if (text.empty() || text[0] != '@') {
        entry->Kind = EntryKind::Picture;
        return true;
    }
    const std::string raw = "@raw:";
    if (text.compare(0, raw.size(), raw) == 0) {
        entry->Kind = EntryKind::Raw;
        if (ParseInteger(text.substr(raw.size()), INT32_MIN, INT32_MAX, &entry->Number))
            return true;
        *error = text + ": the offset is not a number from -2147483648 to 2147483647";
        return false;
    }
    entry->Kind = EntryKind::Share;
    // Only the number's range is checked here. Whether entry N exists and is a JPEG is left to
    // CollectPictures, once every entry is known, so an entry may share a later one.
    if (ParseInteger(text.substr(1), 0, INT32_MAX, &entry->Number))
        return true;
    *error = text + ": not a picture entry (use -, @empty, @N, @raw:OFFSET, or ./" + text +
             " for a file)";
    return false;
}

bool ReadPicture(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    if (!ReadWholeFile(path, 0x7FFFFFFF, bytes, error))
        return false;
    // Only the first two bytes are checked; the rest of the stream is stored without decoding.
    if (bytes->size() < 2 || (*bytes)[0] != 0xFF || (*bytes)[1] != 0xD8) {
        *error = path + ": not a JPEG file (no start-of-image marker)";
        return false;
    }
    return true;
}

// Reads a text file as raw bytes with no encoding change. limit caps its size: kBannerTextSize for
// the banner and 0xFFFF for the description.
bool ReadText(const std::string& path, uint64_t limit, std::string* text, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, limit, &bytes, error))
        return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

// Everything the arguments set. The *Given flags let SetOnce refuse a second banner or description
// source, and TruncateGiven tells --truncate 0 apart from no --truncate at all.
struct Settings {
    ShowSpec Spec;
    std::string Output;
    std::vector<EntryArgument> Entries;
    bool Force = false;
    bool BannerGiven = false;
    bool DescriptionGiven = false;
    bool TruncateGiven = false;
    uint64_t Truncate = 0;
    uint32_t EntryExtra = 0;
    bool Help = false;
};

// A second use of a once-only setting fails, so --banner X followed by --banner-file F reports
// that the banner is given twice. Options without this check, such as --title, keep their last
// value.
bool SetOnce(bool* given, const char* what, std::string* error)
{
    if (*given) {
        *error = std::string("the ") + what + " is given twice";
        return false;
    }
    *given = true;
    return true;
}

// The header byte that option `name` sets: FaceCount, or one of the one-byte fields behind
// PictureCount; null for any other option.
int8_t* HeaderByteOption(const std::string& name, ShowHeader& header)
{
    if (name == "--faces")
        return &header.FaceCount;
    // Each field pairs an option name with a pointer to a ShowHeader member. The returned pointer
    // lets ParseOption write straight into the caller's header.
    for (const ShowHeaderByteField& field : kShowHeaderByteFields) {
        if (name == field.Option)
            return &(header.*field.Member);
    }
    return nullptr;
}

bool ParseOption(Arguments& args, Settings* settings, std::string* error)
{
    const std::string& name = args.Name();
    ShowSpec& spec = settings->Spec;
    int64_t number = 0;
    // Header byte options are tried first. TakeInteger limits the value to -128..127, so the
    // int8_t cast keeps it exactly.
    if (int8_t* const field = HeaderByteOption(name, spec.Header)) {
        if (!args.TakeInteger(INT8_MIN, INT8_MAX, &number, error))
            return false;
        *field = int8_t(number);
        return true;
    }
    if (name == "--help")
        return args.TakeFlag(&settings->Help, error);
    if (name == "--force")
        return args.TakeFlag(&settings->Force, error);
    if (name == "--banner")
        return SetOnce(&settings->BannerGiven, "banner", error) &&
               args.TakeValue(&spec.Banner, error);
    if (name == "--banner-file") {
        std::string path;
        return SetOnce(&settings->BannerGiven, "banner", error) && args.TakeValue(&path, error) &&
               ReadText(path, kBannerTextSize, &spec.Banner, error);
    }
    // Writes kBannerTextSize letters cycling through the alphabet: i = 0 gives A, 25 gives Z and
    // 26 gives A again.
    if (name == "--banner-fill-2048") {
        if (!SetOnce(&settings->BannerGiven, "banner", error) || !args.TakeNoValue(error))
            return false;
        spec.Banner.clear();
        for (size_t i = 0; i < kBannerTextSize; ++i)
            spec.Banner.push_back(char('A' + i % 26));
        return true;
    }
    if (name == "--title")
        return args.TakeValue(&spec.Title, error);
    if (name == "--description")
        return SetOnce(&settings->DescriptionGiven, "description", error) &&
               args.TakeValue(&spec.Description, error);
    if (name == "--description-file") {
        std::string path;
        return SetOnce(&settings->DescriptionGiven, "description", error) &&
               args.TakeValue(&path, error) && ReadText(path, 0xFFFF, &spec.Description, error);
    }
    // ForcePictureCount marks the count as chosen, so that it is written in place of the number of
    // entries.
    if (name == "--picture-count") {
        if (!args.TakeInteger(INT32_MIN, INT32_MAX, &number, error))
            return false;
        spec.ForcePictureCount = true;
        spec.Header.PictureCount = int32_t(number);
        return true;
    }
    if (name == "--entry-extra") {
        if (!args.TakeInteger(0, UINT32_MAX, &number, error))
            return false;
        settings->EntryExtra = uint32_t(number);
        return true;
    }
    // 0 is accepted here and recorded through TruncateGiven; WriteShow treats it apart from other
    // lengths.
    if (name == "--truncate") {
        if (!args.TakeInteger(0, INT64_MAX, &number, error))
            return false;
        settings->TruncateGiven = true;
        settings->Truncate = uint64_t(number);
        return true;
    }
    *error = "unknown option " + name + " (see kvshow --help)";
    return false;
}

// Defaults are written before any option is read, so options override them. The first positional
// argument is the output and every later one is a picture entry. An empty output name is refused
// because an empty Output means that none was seen yet.
bool ParseArguments(int argc, char** argv, Settings* settings, std::string* error)
{
    ShowHeader& header = settings->Spec.Header;
    header.SpinStepY = 2;
    header.PauseSeconds = 3;
    header.TurnStep = -3;

    Arguments args(argc, argv);
    while (args.Next()) {
        if (args.IsOption()) {
            if (!ParseOption(args, settings, error))
                return false;
        } else if (settings->Output.empty()) {
            settings->Output = args.Positional();
            if (settings->Output.empty()) {
                *error = "the output file name is empty";
                return false;
            }
        } else {
            EntryArgument entry;
            if (!ParseEntry(args.Positional(), &entry, error))
                return false;
            settings->Entries.push_back(entry);
        }
    }
    if (settings->Output.empty() && !settings->Help) {
        *error = "no output file given (usage: kvshow [options] OUT.dat [PICTURE...])";
        return false;
    }
    return true;
}

// Reads the pictures and turns the entry arguments into streams and table entries.
bool CollectPictures(Settings* settings, std::string* error)
{
    ShowSpec& spec = settings->Spec;
    // Two passes let a share point forward. For example, a.jpg @raw:0 @0 b.jpg gives streams [a,
    // b] and streamOfEntry [0, -1, -1, 1], and entry 2 then uses stream 0. Naming the same file
    // twice reads it into two separate streams.
    std::vector<int> streamOfEntry(settings->Entries.size(), -1);
    for (size_t i = 0; i < settings->Entries.size(); ++i) {
        if (settings->Entries[i].Kind != EntryKind::Picture)
            continue;
        std::vector<uint8_t> bytes;
        if (!ReadPicture(settings->Entries[i].Text, &bytes, error))
            return false;
        streamOfEntry[i] = int(spec.Streams.size());
        spec.Streams.push_back(std::move(bytes));
    }
    for (size_t i = 0; i < settings->Entries.size(); ++i) {
        const EntryArgument& argument = settings->Entries[i];
        ShowPictureEntry entry;
        entry.Extra = settings->EntryExtra;
        switch (argument.Kind) {
        case EntryKind::Picture:
            entry.Stream = streamOfEntry[i];
            break;
        case EntryKind::Share:
            // ParseEntry never leaves Number negative, so one unsigned compare covers the range. A
            // share of a Share or Raw entry is refused because its streamOfEntry is -1.
            if (uint64_t(argument.Number) >= settings->Entries.size() ||
                streamOfEntry[size_t(argument.Number)] < 0) {
                *error = argument.Text + ": entry " + std::to_string(argument.Number) +
                         " is not a JPEG file of this show";
                return false;
            }
            entry.Stream = streamOfEntry[size_t(argument.Number)];
            break;
        case EntryKind::Raw:
            // ParseEntry kept Number within int32 range, so this cast is exact.
            entry.RawOffset = int32_t(argument.Number);
            break;
        }
        spec.Entries.push_back(entry);
    }
    return true;
}

// A truncate length above 0 goes to the builder as TruncateAt. A length of 0 is applied only after
// BuildShowFile returns, because an empty result from BuildShowFile means failure. The file must
// be emptied after that check, so --truncate 0 writes an empty file.
int WriteShow(Settings& settings)
{
    std::string error;
    if (!CollectPictures(&settings, &error))
        return ReportError(kTool, error, kUsageExit);

    if (settings.TruncateGiven && settings.Truncate > 0)
        settings.Spec.TruncateAt = settings.Truncate;
    std::vector<uint8_t> bytes = BuildShowFile(settings.Spec, &error);
    if (bytes.empty())
        return ReportError(kTool, error, kUsageExit);
    if (settings.TruncateGiven && settings.Truncate == 0)
        bytes.clear();

    return WriteOutput(kTool, settings.Output, bytes, settings.Force);
}

}  // namespace

int main(int argc, char** argv)
{
    // RunTool is given the usage text and the two steps, ParseArguments and WriteShow.
    return RunTool(kTool, kUsage, argc, argv, ParseArguments, WriteShow);
}
