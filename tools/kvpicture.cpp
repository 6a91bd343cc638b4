// kvpicture: writes a test picture, a JPEG whose content says which picture it is and which way is up.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "test_picture.h"

namespace {

const char kTool[] = "kvpicture";

const char kUsage[] =
    "usage: kvpicture [options] OUT.jpg\n"
    "  --width W, --height H   size in pixels, 1..65500 (default 64 x 48)\n"
    "  --index I               colour of a marked picture, 0.. (default 0)\n"
    "  --pattern P             marked (colour and a white top-left mark, default),\n"
    "                          quadrants (red, green / blue, white), gradient\n"
    "  --progressive           progressive instead of baseline coding\n"
    "  --grayscale | --cmyk    one-component or four-component (Adobe CMYK) stream\n"
    "  --quality Q             1..100 (default 90)\n"
    "  --density-unit U        JFIF density unit: 0 none, 1 dots per inch, 2 dots per cm (default 1)\n"
    "  --xdensity X, --ydensity Y   0..65535 (default 72)\n"
    "  --force                 replace an existing OUT\n";

// One row of the integer options table: the option's name, a pointer to the TestPictureSpec member
// it sets, and the inclusive range passed to TakeInteger. ParseOption writes through the member
// pointer, so a new integer option needs only a row here and a usage line.
struct IntegerOption {
    const char* Name;
    int TestPictureSpec::*Field;
    int64_t Low, High;
};

// ParseOption takes the first row whose name matches exactly. Every High here is at most
// INT32_MAX, so the int() cast when storing keeps the parsed value.
const IntegerOption kIntegerOptions[] = {
    {"--width", &TestPictureSpec::Width, 1, 65500},
    {"--height", &TestPictureSpec::Height, 1, 65500},
    {"--index", &TestPictureSpec::Index, 0, INT32_MAX},
    {"--quality", &TestPictureSpec::Quality, 1, 100},
    {"--density-unit", &TestPictureSpec::DensityUnit, 0, 2},
    {"--xdensity", &TestPictureSpec::XDensity, 0, 65535},
    {"--ydensity", &TestPictureSpec::YDensity, 0, 65535},
};

// One row of the boolean options table: TakeFlag stores straight into the TestPictureSpec member
// named by Field.
struct FlagOption {
    const char* Name;
    bool TestPictureSpec::*Field;
};

const FlagOption kFlagOptions[] = {
    {"--progressive", &TestPictureSpec::Progressive},
    {"--grayscale", &TestPictureSpec::Grayscale},
    {"--cmyk", &TestPictureSpec::Cmyk},
};

// Spec starts from TestPictureSpec's own defaults. Output stays empty until a positional argument
// names the file.
struct Settings {
    TestPictureSpec Spec;
    std::string Output;
    bool Force = false;
    bool Help = false;
};

// Matching is exact and case-sensitive ("Marked" fails). On false, *pattern is left as it was, and
// the caller builds the error text.
bool ParsePattern(const std::string& text, TestPattern* pattern)
{
    if (text == "marked")
        *pattern = TestPattern::Marked;
    else if (text == "quadrants")
        *pattern = TestPattern::Quadrants;
    else if (text == "gradient")
        *pattern = TestPattern::Gradient;
    else
        return false;
    return true;
}

// Tried in this order: the integer table, the flag table, then --pattern, --force and --help. Each
// branch returns as soon as the name matches, so any name that matches none of them is an error.
bool ParseOption(Arguments& args, Settings* settings, std::string* error)
{
    const std::string& name = args.Name();
    for (const IntegerOption& option : kIntegerOptions) {
        if (name != option.Name)
            continue;
        int64_t number = 0;
        if (!args.TakeInteger(option.Low, option.High, &number, error))
            return false;
        settings->Spec.*option.Field = int(number);
        return true;
    }
    for (const FlagOption& option : kFlagOptions) {
        if (name != option.Name)
            continue;
        return args.TakeFlag(&(settings->Spec.*option.Field), error);
    }
    if (name == "--pattern") {
        std::string text;
        if (!args.TakeValue(&text, error))
            return false;
        if (ParsePattern(text, &settings->Spec.Pattern))
            return true;
        *error = "--pattern: '" + text + "' is not marked, quadrants or gradient";
        return false;
    }
    if (name == "--force")
        return args.TakeFlag(&settings->Force, error);
    if (name == "--help")
        return args.TakeFlag(&settings->Help, error);
    *error = "unknown option " + name + " (see kvpicture --help)";
    return false;
}

// The first non-empty positional becomes Output. A second positional, or an empty one, is
// rejected. --help alone is accepted without an output file.
bool ParseArguments(int argc, char** argv, Settings* settings, std::string* error)
{
    Arguments args(argc, argv);
    while (args.Next()) {
        if (args.IsOption()) {
            if (!ParseOption(args, settings, error))
                return false;
        } else if (settings->Output.empty() && !args.Positional().empty()) {
            settings->Output = args.Positional();
        } else {
            *error = "unexpected argument '" + args.Positional() + "' (usage: kvpicture [options] OUT.jpg)";
            return false;
        }
    }
    // Output may be missing only when --help was given.
    if (settings->Output.empty() && !settings->Help) {
        *error = "no output file given (usage: kvpicture [options] OUT.jpg)";
        return false;
    }
    return true;
}

// MakeTestJpeg reports failure by returning an empty vector, and its error text is then reported
// with kUsageExit. Otherwise WriteOutput decides from Force whether an existing OUT is replaced.
int WritePicture(Settings& settings)
{
    std::string error;
    const std::vector<uint8_t> jpeg = MakeTestJpeg(settings.Spec, &error);
    if (jpeg.empty())
        return ReportError(kTool, error, kUsageExit);
    return WriteOutput(kTool, settings.Output, jpeg, settings.Force);
}

}  // namespace

// ParseArguments fills Settings and WritePicture consumes them; both are handed to RunTool with
// the tool name and usage text.
int main(int argc, char** argv)
{
    return RunTool(kTool, kUsage, argc, argv, ParseArguments, WritePicture);
}
