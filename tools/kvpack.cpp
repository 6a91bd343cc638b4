// kvpack: makes a saver's setup program (an NSIS installer) from a show file and songs.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command_line.h"
#include "setup_inputs.h"
#include "setup_script.h"
#include "show_writer.h"

namespace {

const char kTool[] = "kvpack";
// Failures while building (the build folder, makensis, copying) exit with 1; refused arguments and
// input exit with kUsageExit, 2.
constexpr int kBuildFailedExit = 1;

const char kUsage[] =
    "usage: kvpack --name NAME [--song FILE]... [--publisher TEXT] [--package-id ID] [--arch x86|amd64]\n"
    "              [--saver-dir DIR] [--compression lzma|zlib|none] [--force] OUT.exe SHOW.dat\n"
    "\n"
    "Writes OUT.exe, a setup program that installs the screen saver NAME: NAME.scr into the\n"
    "system folder, and NAME.dat (SHOW.dat), the songs as juk00001.* ... in the order given,\n"
    "uninstall.exe and INSTALL.LOG into a folder the user may change inside Program Files (default:\n"
    "Program Files\\NAME).\n"
    "\n"
    "  --name NAME         the saver's name (UTF-8; characters of Windows-1252 only)\n"
    "  --song FILE         a .wav, .mp3 or .mid song; may be given again\n"
    "  --publisher TEXT    shown in the list of installed programs\n"
    "  --package-id ID     tells this saver from another one packed under the same name (letters,\n"
    "                      digits, . - _): a setup replaces an earlier install of another package\n"
    "                      only when the user agrees, and a silent one refuses; default: made from\n"
    "                      the publisher and the name\n"
    "  --arch x86|amd64    x86 (default): the 32-bit saver, for every Windows; amd64: the 64-bit one\n"
    "  --saver-dir DIR     the folder of kelvane.scr and uninstall.exe of that build (default: beside\n"
    "                      kvpack in win32/ or win64/, or the build tree's build/win32, build/win64)\n"
    "  --compression C     lzma (default, smallest), zlib or none\n"
    "  --force             replace an existing OUT.exe\n"
    "\n"
    "The setup program takes NSIS's /S (silent) and /D=FOLDER (last, unquoted), and /ACTIVE to make\n"
    "the saver the active screen saver in a silent install. It exits with 0 when installed, 1 when\n"
    "it failed (the earlier install is kept), 2 when it refused before changing anything, 3 when a\n"
    "file in use was not closed, 4 when installed with something left undone, which it names.\n";

// The settings that ParseOptions fills and RunTool hands to Pack; RunTool reads Help.
struct Options {
    std::string NameUtf8;
    // Kept apart from NameUtf8 so that an empty --name still counts as given and a second --name
    // is refused.
    bool NameGiven = false;
    std::vector<std::string> Songs;
    std::string PublisherUtf8;
    std::string PackageId;
    SetupArch Arch = SetupArch::X86;
    SetupCompression Compression = SetupCompression::Lzma;
    std::string SaverDir;
    bool Force = false;
    bool Help = false;
    // Once ParseOptions succeeds, exactly OUT.exe then SHOW.dat.
    std::vector<std::string> Positional;
};

// The value of the current option, one of the named choices.
template <typename Value>
bool TakeChoice(Arguments& args, const std::vector<std::pair<const char*, Value>>& choices, Value* result,
                std::string* error)
{
    std::string text, names;
    if (!args.TakeValue(&text, error))
        return false;
    for (const auto& choice : choices) {
        if (text == choice.first) {
            *result = choice.second;
            return true;
        }
        // The list of names is only used in the message, e.g. "lzma, zlib, none" when nothing
        // matched.
        names += (names.empty() ? "" : ", ") + std::string(choice.first);
    }
    *error = args.Name() + ": '" + text + "' is not one of " + names;
    return false;
}

// Repeated --song options accumulate; other repeated value options keep the last value, except
// --name, which may appear only once.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
    Arguments args(argc, argv);
    while (args.Next()) {
        if (!args.IsOption()) {
            options->Positional.push_back(args.Positional());
            continue;
        }
        const std::string& name = args.Name();
        std::string value;
        if (name == "--help") {
            if (!args.TakeFlag(&options->Help, error))
                return false;
        } else if (name == "--force") {
            if (!args.TakeFlag(&options->Force, error))
                return false;
        } else if (name == "--name") {
            if (options->NameGiven) {
                *error = "--name is given twice";
                return false;
            }
            options->NameGiven = true;
            if (!args.TakeValue(&options->NameUtf8, error))
                return false;
        } else if (name == "--song") {
            if (!args.TakeValue(&value, error))
                return false;
            options->Songs.push_back(value);
        } else if (name == "--publisher") {
            if (!args.TakeValue(&options->PublisherUtf8, error))
                return false;
        } else if (name == "--package-id") {
            if (!args.TakeValue(&options->PackageId, error))
                return false;
        } else if (name == "--saver-dir") {
            if (!args.TakeValue(&options->SaverDir, error))
                return false;
        } else if (name == "--arch") {
            // Value is deduced from &options->Arch; the braced list is only converted to the
            // vector.
            if (!TakeChoice(args, {{"x86", SetupArch::X86}, {"amd64", SetupArch::Amd64}}, &options->Arch, error))
                return false;
        } else if (name == "--compression") {
            const std::vector<std::pair<const char*, SetupCompression>> choices = {
                {"lzma", SetupCompression::Lzma}, {"zlib", SetupCompression::Zlib}, {"none", SetupCompression::None}};
            if (!TakeChoice(args, choices, &options->Compression, error))
                return false;
        } else {
            *error = "unknown option " + name + " (see kvpack --help)";
            return false;
        }
    }
    // With --help nothing else is required, so "kvpack --help" works without a name or files.
    if (options->Help)
        return true;
    if (!options->NameGiven) {
        *error = "no --name given (usage: kvpack --name NAME [options] OUT.exe SHOW.dat)";
        return false;
    }
    // Arguments after "--" count here too, so a file name starting with "--" can be given that
    // way.
    if (options->Positional.size() != 2) {
        *error = "give OUT.exe and SHOW.dat (usage: kvpack --name NAME [options] OUT.exe SHOW.dat)";
        return false;
    }
    // An empty string passes through Arguments as a positional argument and is caught here.
    if (options->Positional[0].empty() || options->Positional[1].empty()) {
        *error = "an empty file name";
        return false;
    }
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    // False when stat fails, so a missing path is simply not a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    // Compares device and inode, so two spellings of one path, or two hard links, count as the
    // same file; false when either cannot be stat'ed.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string FolderOf(const std::string& path)
{
    // "out.exe" gives ".", "/out.exe" gives "/", and "a/b/out.exe" gives "a/b".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string AbsolutePath(const std::string& path)
{
    // realpath also resolves symbolic links; on failure the empty result leaves errno to the
    // caller.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result = resolved;
    std::free(resolved);
    return result;
}

// The output may be replaced only with --force, is never a folder or one of the inputs, and its
// folder must exist.
bool CheckOutput(const Options& options, const std::string& out, std::string* error)
{
    // The folder is checked first, so a missing folder is reported even when the file name is
    // otherwise fine.
    if (!IsDirectory(FolderOf(out))) {
        *error = out + ": the folder " + FolderOf(out) + " does not exist";
        return false;
    }
    struct stat info;
    // lstat judges a symbolic link at OUT.exe by itself; when nothing is there, no further check
    // is needed, since a missing file cannot be one of the inputs.
    if (lstat(out.c_str(), &info) != 0)
        return true;
    if (S_ISDIR(info.st_mode)) {
        *error = out + ": is a folder";
        return false;
    }
    // Only a replacement can collide with an input, so the same-file check below runs only with
    // --force.
    if (!options.Force) {
        *error = out + ": already exists (use --force to replace it)";
        return false;
    }
    std::vector<std::string> inputs = options.Songs;
    inputs.push_back(options.Positional[1]);
    for (const std::string& input : inputs) {
        if (SameFile(out, input)) {
            *error = out + ": is the input " + input + " itself";
            return false;
        }
    }
    return true;
}

// The folder of this program (from /proc/self/exe); empty when it cannot be read.
std::string OwnFolder()
{
    char buffer[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return FolderOf(std::string(buffer, size_t(length)));
}

struct SaverBuild {
    std::string Saver;
    std::string Uninstaller;
};

bool FindSaverBuild(const Options& options, SaverBuild* build, std::string* error)
{
    const bool x86 = options.Arch == SetupArch::X86;
    const char* arch = x86 ? "x86" : "amd64";
    const std::string sub = x86 ? "win32" : "win64";
    std::vector<std::string> folders;
    // A given --saver-dir replaces the default folders instead of adding to them.
    if (!options.SaverDir.empty()) {
        folders.push_back(options.SaverDir);
    } else {
        const std::string own = OwnFolder();
        if (!own.empty()) {
            // First the win32 or win64 folder beside kvpack, then the one two levels up.
            folders.push_back(own + "/" + sub);
            folders.push_back(own + "/../../" + sub);
        }
    }
    std::string tried;
    for (const std::string& folder : folders) {
        const SaverBuild candidate = {folder + "/kelvane.scr", folder + "/uninstall.exe"};
        // A folder lacking either program is noted in the message and the next folder is tried.
        if (!IsRegularFile(candidate.Saver) || !IsRegularFile(candidate.Uninstaller)) {
            tried += (tried.empty() ? "" : " or ") + folder;
            continue;
        }
        // The PE machine values of i386 and AMD64.
        const uint16_t wanted = x86 ? 0x014C : 0x8664;
        // Both programs must match; a mismatch or a read error ends the search instead of trying
        // the next folder.
        for (const std::string& program : {candidate.Saver, candidate.Uninstaller}) {
            uint16_t machine = 0;
            if (!ReadProgramMachine(program, &machine, error))
                return false;
            if (machine != wanted) {
                *error = program + ": not a program of the " + arch + " build (--arch " + arch + " takes the " +
                         sub + " build)";
                return false;
            }
        }
        *build = candidate;
        return true;
    }
    // No folders at all means no --saver-dir and an unreadable /proc/self/exe.
    if (folders.empty())
        *error = "cannot tell where kvpack lies; give --saver-dir DIR";
    else
        *error = "no kelvane.scr and uninstall.exe of the " + std::string(arch) + " build in " + tried +
                 " (build the " + sub + " preset, or give --saver-dir DIR)";
    return false;
}

// The first folder on PATH that holds an executable makensis.
bool FindMakensis(std::string* program, std::string* error)
{
    const char* path = std::getenv("PATH");
    // With PATH unset only ./makensis is tried; an empty entry also stands for the current folder.
    std::string rest = path ? path : "";
    while (true) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        const std::string candidate = (folder.empty() ? "." : folder) + "/makensis";
        // The regular-file test skips a folder named makensis, which access alone would accept.
        if (access(candidate.c_str(), X_OK) == 0 && IsRegularFile(candidate)) {
            *program = candidate;
            return true;
        }
        if (colon == std::string::npos)
            break;
        rest = rest.substr(colon + 1);
    }
    *error = "makensis not found on PATH (Debian package nsis; scripts/setup.sh installs it)";
    return false;
}

// ---- the build: a private folder for the script and links to the inputs, and a temporary output
// file beside OUT.exe; both go on every way out, also on an interrupt.

std::vector<std::string> gTemporaryFiles;   // reserved up front: never reallocated meanwhile
// Empty until mkdtemp succeeds, so RemoveTemporaries does not call rmdir before then.
std::string gTemporaryFolder;

// Files go first so that rmdir finds the folder empty; unlink of a path not yet created just
// fails.
void RemoveTemporaries()
{
    for (const std::string& path : gTemporaryFiles)
        unlink(path.c_str());
    if (!gTemporaryFolder.empty())
        rmdir(gTemporaryFolder.c_str());
}

void OnSignal(int signal)
{
    RemoveTemporaries();
    // Restoring the default action and raising again ends the process with that signal's own
    // status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool WriteText(const std::string& path, const std::string& text, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The fclose result counts too, since buffered data may fail to reach the file only then.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = path + ": cannot be written";
        return false;
    }
    return true;
}

// Copies `from` over the existing file `to`.
bool CopyFileBytes(const std::string& from, const std::string& to, std::string* error)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    // The output is opened only when the input opened; "wb" truncates the reserved file first.
    std::FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
    bool ok = in && out;
    char buffer[65536];
    size_t got;
    // The loop stops at the first short write.
    while (ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = std::fwrite(buffer, 1, got, out) == got;
    ok = ok && !std::ferror(in);
    if (in)
        std::fclose(in);
    if (out && std::fclose(out) != 0)
        ok = false;
    if (!ok)
        *error = to + ": cannot be written";
    return ok;
}

// The line of makensis's output that says what went wrong: the last line mentioning an error,
// or else its last line.
std::string MakensisComplaint(const std::string& logPath)
{
    std::FILE* file = std::fopen(logPath.c_str(), "rb");
    if (!file)
        return "no output";
    std::string last, lastError;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text.empty())
            continue;
        last = text;
        // "rror" matches both "Error" and "error"; a line over 4095 bytes is read in pieces.
        if (text.find("rror") != std::string::npos)
            lastError = text;
    }
    std::fclose(file);
    // A log whose only lines are "Processing" and "Error: x" gives "Error: x"; an empty or blank
    // log gives "no output".
    return lastError.empty() ? (last.empty() ? "no output" : last) : lastError;
}

// Runs makensis on the script in `folder`, its output going to `logPath`. Returns its exit code,
// or -1 when it could not be run.
int RunMakensis(const std::string& makensis, const std::string& folder, const std::string& script,
                const std::string& logPath)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The log is opened before chdir, so a relative logPath resolves against the parent's
        // folder.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        // makensis's standard output and standard error both go to the log that MakensisComplaint
        // reads.
        dup2(log, 1);
        dup2(log, 2);
        close(log);
        // -WX makes a warning fail the build and -INPUTCHARSET UTF8 reads the script as UTF-8;
        // "--" keeps the script name from being read as an option.
        const char* argv[] = {makensis.c_str(), "-V2", "-WX", "-NOCONFIG", "-INPUTCHARSET", "UTF8", "--",
                              script.c_str(), nullptr};
        execv(makensis.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    // A wait interrupted by a signal is retried; other failures give -1.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A makensis ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Given is the parsed options; Name and Publisher are the forms that the checks in Pack return;
// SongExtensions runs parallel to Given.Songs by index.
struct BuildInputs {
    Options Given;
    std::string Name;
    std::string Publisher;
    std::string PackageId;
    SaverBuild Saver;
    std::vector<std::string> SongExtensions;
    std::string Makensis;
};

// Links `target` (made absolute) into the build folder as `name`.
bool LinkInput(const std::string& target, const std::string& name, std::string* error)
{
    // The link must point at an absolute path, since a relative target would resolve against the
    // build folder where the link lives.
    const std::string absolute = AbsolutePath(target);
    const std::string link = gTemporaryFolder + "/" + name;
    if (absolute.empty() || symlink(absolute.c_str(), link.c_str()) != 0) {
        *error = target + ": " + std::strerror(errno);
        return false;
    }
    // Registered only once made, so cleanup removes the link and not the input.
    gTemporaryFiles.push_back(link);
    return true;
}

int Build(const BuildInputs& inputs)
{
    const Options& options = inputs.Given;
    const std::string& out = options.Positional[0];
    std::string error;

    // Three input links plus each song, the script, the log, made.exe and the reserved output need
    // songs + 7 slots, so push_back never reallocates while a signal handler may walk the vector.
    gTemporaryFiles.reserve(options.Songs.size() + 8);
    // Handlers are installed before anything temporary exists.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    std::string pattern = TemporaryFolder() + "/kvpack-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and makes the folder readable only by this user.
    if (!mkdtemp(&pattern[0]))
        return ReportError(kTool, "cannot make a build folder " + pattern + ": " + std::strerror(errno),
                           kBuildFailedExit);
    gTemporaryFolder = pattern;

    std::string temporaryOut;
    // The output is reserved beside OUT.exe, so MoveIntoPlace works within that folder; the file
    // is closed and refilled later by CopyFileBytes.
    std::FILE* reserved = CreateUniqueFile(out + ".part", ".tmp", &temporaryOut, &error);
    if (!reserved) {
        RemoveTemporaries();
        return ReportError(kTool, error, kBuildFailedExit);
    }
    std::fclose(reserved);
    // Registered at once, so every later failure or interrupt removes it.
    gTemporaryFiles.push_back(temporaryOut);

    SetupScriptSpec spec;
    spec.Arch = options.Arch;
    spec.Compression = options.Compression;
    spec.Name = inputs.Name;
    spec.Publisher = inputs.Publisher;
    spec.PackageId = inputs.PackageId;
    spec.VersionMajor = KELVANE_VERSION_MAJOR;
    spec.VersionMinor = KELVANE_VERSION_MINOR;
    spec.Version = KELVANE_VERSION;
    spec.SaverFile = "saver.scr";
    spec.UninstallerFile = "uninstall.exe";
    spec.ShowFile = "show.dat";
    // makensis writes into the build folder under a plain name: it reads $ in an OutFile path its
    // own way. The result is then copied beside OUT.exe.
    spec.OutFile = "made.exe";
    const std::string built = gTemporaryFolder + "/" + spec.OutFile;

    // The first link that fails stops the chain, leaving its message in error.
    bool linked = LinkInput(inputs.Saver.Saver, spec.SaverFile, &error) &&
                  LinkInput(inputs.Saver.Uninstaller, spec.UninstallerFile, &error) &&
                  LinkInput(options.Positional[1], spec.ShowFile, &error);
    for (size_t i = 0; linked && i < options.Songs.size(); ++i) {
        SetupScriptSpec::Song song;
        song.Installed = InstalledSongName(i, inputs.SongExtensions[i]);
        // For an installed name such as juk00001.wav the link is called song00001.wav.
        song.File = "song" + song.Installed.substr(3);
        linked = LinkInput(options.Songs[i], song.File, &error);
        // The song is added even when its link failed; the loop ends and the failure is reported
        // below.
        spec.Songs.push_back(song);
    }
    const std::string script = gTemporaryFolder + "/setup.nsi";
    const std::string log = gTemporaryFolder + "/makensis.log";
    // Registered before they exist, so a failure or interrupt during makensis still removes them.
    gTemporaryFiles.push_back(script);
    gTemporaryFiles.push_back(log);
    gTemporaryFiles.push_back(built);
    if (!linked || !WriteText(script, BuildSetupScript(spec), &error)) {
        RemoveTemporaries();
        return ReportError(kTool, error, kBuildFailedExit);
    }

    // The script is named relative to the build folder, where makensis runs.
    const int code = RunMakensis(inputs.Makensis, gTemporaryFolder, "setup.nsi", log);
    struct stat made;
    // Exit 0 alone is not enough: a missing or empty made.exe also counts as failure.
    if (code != 0 || stat(built.c_str(), &made) != 0 || made.st_size <= 0) {
        const std::string complaint = MakensisComplaint(log);
        RemoveTemporaries();
        return ReportError(kTool, "makensis failed (exit " + std::to_string(code) + "): " + complaint,
                           kBuildFailedExit);
    }
    // The result is copied out of the build folder into the reserved file beside OUT.exe before
    // being moved into place.
    if (!CopyFileBytes(built, temporaryOut, &error)) {
        RemoveTemporaries();
        return ReportError(kTool, error, kBuildFailedExit);
    }
    if (!MoveIntoPlace(temporaryOut, out, options.Force, &error)) {
        RemoveTemporaries();
        // A refusal by MoveIntoPlace is reported with kUsageExit, not kBuildFailedExit.
        return ReportError(kTool, error, kUsageExit);
    }
    RemoveTemporaries();
    std::printf("%s: setup program of \"%s\" (%s), %lld bytes\n", out.c_str(), options.NameUtf8.c_str(),
                options.Arch == SetupArch::X86 ? "x86" : "amd64", static_cast<long long>(made.st_size));
    return 0;
}

// Checks every input, finds the saver's build and makensis, then builds the setup program.
int Pack(Options& given)
{
    BuildInputs inputs;
    // A copy, so that Build receives every input in one struct.
    inputs.Given = given;
    const Options& options = inputs.Given;
    std::string error, title;
    // The checks run in order and the first failure is the one reported, so a bad name is named
    // before a bad show file.
    if (!CheckSaverName(options.NameUtf8, &inputs.Name, &error) ||
        !CheckPlainText("publisher", options.PublisherUtf8, kLongestPublisher, &inputs.Publisher, &error) ||
        (!options.PackageId.empty() && !CheckPackageId(options.PackageId, &error)) ||
        !CheckOutput(options, options.Positional[0], &error) ||
        !CheckShowFile(options.Positional[1], &title, &error))
        return ReportError(kTool, error, kUsageExit);
    // Without --package-id one is made from the checked publisher and name.
    inputs.PackageId = options.PackageId.empty() ? DefaultPackageId(inputs.Publisher, inputs.Name) : options.PackageId;
    // The song count is checked before any single song is examined.
    if (options.Songs.size() > kMostSongs)
        return ReportError(kTool, "more than " + std::to_string(kMostSongs) + " songs", kUsageExit);
    for (const std::string& song : options.Songs) {
        std::string extension;
        if (!CheckSong(song, &extension, &error))
            return ReportError(kTool, error, kUsageExit);
        inputs.SongExtensions.push_back(extension);
    }
    if (!FindSaverBuild(options, &inputs.Saver, &error))
        return ReportError(kTool, error, kUsageExit);
    // A missing makensis is a failure of the build machine, so it exits with 1 rather than 2.
    if (!FindMakensis(&inputs.Makensis, &error))
        return ReportError(kTool, error, kBuildFailedExit);
    return Build(inputs);
}

}  // namespace

int main(int argc, char** argv)
{
    // RunTool parses with ParseOptions, answers --help itself, and otherwise returns Pack's exit
    // code.
    return RunTool(kTool, kUsage, argc, argv, ParseOptions, Pack);
}
