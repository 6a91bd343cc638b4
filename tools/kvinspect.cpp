// kvinspect: prints the fields of a show file as "Name: value" lines, and checks that each picture
// decodes the way the saver decodes it.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "show_inspection.h"

namespace {

const char kTool[] = "kvinspect";
const std::string kUsageLine = "usage: kvinspect [--no-decode] SHOW.dat";
const char kUsage[] =
    "usage: kvinspect [--no-decode] SHOW.dat\n"
    "Prints banner, presentation settings, title, description and picture table as\n"
    "\"Name: value\" lines; each table entry says whether its picture decodes, and its size.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Options are parsed by hand here rather than through RunTool, so --help exits at once
    // wherever it stands.
    Arguments args(argc, argv);
    std::string path, error;
    bool decode = true;
    while (args.Next()) {
        if (args.IsOption()) {
            if (args.Name() == "--help") {
                std::fputs(kUsage, stdout);
                return 0;
            }
            // Any option other than --help and --no-decode is refused, together with the usage
            // line.
            if (args.Name() != "--no-decode")
                return ReportError(kTool, "unknown option " + args.Name() + " (" + kUsageLine + ")",
                                   kUsageExit);
            // A value written as --no-decode=x is refused.
            if (!args.TakeNoValue(&error))
                return ReportError(kTool, error, kUsageExit);
            decode = false;
        } else if (path.empty() && !args.Positional().empty()) {
            path = args.Positional();
        } else {
            return ReportError(kTool, "unexpected argument '" + args.Positional() +
                                          "' (" + kUsageLine + ")", kUsageExit);
        }
    }
    // Running with no arguments at all ends here.
    if (path.empty())
        return ReportError(kTool, "no show file given (" + kUsageLine + ")",
                           kUsageExit);
    // The exit code is the inspection's own; with decode false the pictures are listed without
    // being decoded.
    return InspectShowFile(path, decode, stdout, stderr);
}
