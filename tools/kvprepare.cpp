// kvprepare: photographs as people have them (any orientation, JPEG, HEIF, PNG, WebP or TIFF, any
// size) made into the pictures a show needs: upright, fitted to the style's faces, bounded in size,
// baseline JPEG, with a caption if asked. Writes them numbered in show order into a new folder, for
// kvshow.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "caption_text.h"
#include "command_line.h"
#include "photo_preparing.h"
#include "show_writer.h"

namespace {

const char* const kTool = "kvprepare";
const char* const kUsage =
    "usage: kvprepare [--style book|card|pyramid|cube] [--fit pad|crop|stretch] [--max-side N]\n"
    "                 [--quality Q] [--order name|taken] [--caption none|date|name|FILE]\n"
    "                 [--jobs N] [--strict] [--force] OUT-FOLDER PHOTO|FOLDER...\n"
    "Writes OUT-FOLDER/00001.jpg ... in show order. A FOLDER stands for its .jpg, .jpeg, .heic,\n"
    ".heif, .hif, .png, .webp, .tif and .tiff files (any case). Defaults: --style book --fit pad\n"
    "--max-side 4096 --quality 90 --order name (as given, each folder's photographs in natural\n"
    "name order; taken: EXIF date taken, then the file's time, then that order) --jobs: one per\n"
    "core. --caption (default none) writes along each picture's bottom the date it was taken\n"
    "(\"14 July 2024\"; none when it does not say), its file's name without extension, or its line\n"
    "of FILE: UTF-8, one line per photograph in show order (an empty line: no caption). A file\n"
    "that cannot be read is left out with one line (with --strict the run stops there); exit 2\n"
    "when no picture remains, nothing written.\n";

// File means the --caption value was neither none, date nor name, and is read as the path of a
// file of caption lines.
enum class CaptionMode { None, Date, Name, File };

// Jobs 0 means one worker per core, decided in Prepare. Options carries FaceCount, Fit, MaxSide
// and Quality to PreparePhoto.
struct Settings {
    bool Help = false, Strict = false, Force = false;
    PrepareOptions Options;
    bool OrderTaken = false;
    CaptionMode Caption = CaptionMode::None;
    std::string CaptionFile;
    int Jobs = 0;
    std::string OutFolder;
    std::vector<std::string> Inputs;
};

// The first positional argument becomes OutFolder and every later one is appended to Inputs.
// Options may come anywhere between them, and a later option overrides an earlier one.
bool ParseArguments(int argc, char** argv, Settings* s, std::string* error)
{
    Arguments args(argc, argv);
    while (args.Next()) {
        if (!args.IsOption()) {
            (s->OutFolder.empty() ? s->OutFolder : (s->Inputs.emplace_back(), s->Inputs.back())) =
                args.Positional();
            continue;
        }
        const std::string& name = args.Name();
        std::string text;
        int64_t number = 0;
        if (name == "--help") {
            if (!args.TakeFlag(&s->Help, error))
                return false;
        } else if (name == "--strict") {
            if (!args.TakeFlag(&s->Strict, error))
                return false;
        } else if (name == "--force") {
            if (!args.TakeFlag(&s->Force, error))
                return false;
        } else if (name == "--style") {
            if (!args.TakeValue(&text, error))
                return false;
            // Each style only sets FaceCount: book 0, card 2, pyramid 5, cube 6.
            if (text == "book") s->Options.FaceCount = 0;
            else if (text == "card") s->Options.FaceCount = 2;
            else if (text == "pyramid") s->Options.FaceCount = 5;
            else if (text == "cube") s->Options.FaceCount = 6;
            else return (*error = "--style takes book, card, pyramid or cube, not " + text), false;
        } else if (name == "--fit") {
            if (!args.TakeValue(&text, error))
                return false;
            if (text == "pad") s->Options.Fit = FitMode::Pad;
            else if (text == "crop") s->Options.Fit = FitMode::Crop;
            else if (text == "stretch") s->Options.Fit = FitMode::Stretch;
            else return (*error = "--fit takes pad, crop or stretch, not " + text), false;
        } else if (name == "--order") {
            if (!args.TakeValue(&text, error))
                return false;
            if (text != "name" && text != "taken")
                return (*error = "--order takes name or taken, not " + text), false;
            s->OrderTaken = text == "taken";
        } else if (name == "--caption") {
            if (!args.TakeValue(&text, error))
                return false;
            if (text.empty())
                return (*error = "--caption takes none, date, name or a file of captions"), false;
            // Any other text, including a path that happens to be called none, date or name, is
            // taken as a caption file only when it is none of those three words.
            s->Caption = text == "none" ? CaptionMode::None : text == "date" ? CaptionMode::Date
                       : text == "name" ? CaptionMode::Name : CaptionMode::File;
            // Cleared for the other modes, so a later --caption none undoes an earlier file.
            s->CaptionFile = s->Caption == CaptionMode::File ? text : std::string();
        } else if (name == "--max-side") {
            // 65500 is JPEG's own limit.
            if (!args.TakeInteger(16, 65500, &number, error))
                return false;
            s->Options.MaxSide = int(number);
        } else if (name == "--quality") {
            if (!args.TakeInteger(1, 100, &number, error))
                return false;
            s->Options.Quality = int(number);
        } else if (name == "--jobs") {
            if (!args.TakeInteger(1, 64, &number, error))
                return false;
            s->Jobs = int(number);
        } else {
            *error = "unknown option " + name + " (see --help)";
            return false;
        }
    }
    // With --help the folder and inputs may be missing.
    if (!s->Help && (s->OutFolder.empty() || s->Inputs.empty()))
        return (*error = "give OUT-FOLDER and at least one photograph or folder (see --help)"), false;
    return true;
}

// The signal of an interrupt (Ctrl-C), a termination request or a hang-up: the workers stop after
// their current photograph, the run removes what it wrote and exits with 128 + the signal, as a
// shell reports a program the signal ended. A signal handler can only set a flag, hence global.
volatile sig_atomic_t Interrupted = 0;

// Stores the signal's number. When several arrive, the last one decides the exit code.
void OnInterrupt(int signal)
{
    Interrupted = signal;
}

// Key is filled before preparing only by TakeCaptionFile with --order taken. Otherwise the worker
// computes the key into Outcome.
struct Photo {
    std::string Path;
    std::string Name;     // the file's own name
    std::string Caption;  // from a caption file
    int64_t Key = 0;      // when taken, where the order is known before the run
};

// A path without '/' is its own name. A path ending in '/' gives an empty name.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only ASCII letters are folded, so the bytes of UTF-8 characters compare unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names in the order a file manager lists them: a run of digits by its value ("Photo (2)" before
// "Photo (10)"), letters whatever their case ("apple" before "Zoo"); names that still tie, by
// their bytes.
bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Leading zeros are skipped but the last digit is kept, so "007" compares as "7" and
            // "000" as "0".
            while (i + 1 < a.size() && a[i] == '0' && IsDigit(a[i + 1]))
                ++i;
            while (j + 1 < b.size() && b[j] == '0' && IsDigit(b[j + 1]))
                ++j;
            const size_t ai = i, bj = j;
            while (i < a.size() && IsDigit(a[i]))
                ++i;
            while (j < b.size() && IsDigit(b[j]))
                ++j;
            // After stripping zeros, a longer run of digits is the larger number: "9" against "10"
            // is 1 digit against 2, so "Photo (9)" comes first.
            if (i - ai != j - bj)
                return i - ai < j - bj;
            // Runs of equal length compare digit by digit, which here is the same as comparing
            // their values.
            const int c = a.compare(ai, i - ai, b, bj, j - bj);
            if (c != 0)
                return c < 0;
            // Equal values ("01" and "1") tie here; the final byte comparison separates them.
            continue;
        }
        const unsigned char ca = uint8_t(Lower(a[i])), cb = uint8_t(Lower(b[j]));
        if (ca != cb)
            return ca < cb;
        ++i, ++j;
    }
    // One name is a prefix of the other in this order, so the shorter one comes first.
    if (i < a.size() || j < b.size())
        return i == a.size();
    // The last resort keeps the order fixed for names that differ only in case or leading zeros:
    // "Apple" sorts before "apple" because 'A' is the smaller byte.
    return a < b;
}

// Inputs are kept in the order given. A path that is not a folder is taken as a photograph
// whatever its extension. A folder contributes only its matching regular files, sorted with
// NaturalLess. A missing input, an unreadable folder or a folder with no photographs fails the
// whole run.
bool CollectPhotos(const std::vector<std::string>& inputs, std::vector<Photo>* photos,
                   std::string* error)
{
    for (const std::string& input : inputs) {
        struct stat info;
        if (stat(input.c_str(), &info) != 0)
            return (*error = "no photograph or folder " + input), false;
        if (!S_ISDIR(info.st_mode)) {
            photos->push_back({input, BaseName(input), "", 0});
            continue;
        }
        DIR* dir = opendir(input.c_str());
        if (!dir)
            return (*error = "cannot read the folder " + input), false;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat file;
            // No '/' is added when the folder was given with one, so "pics/" and "pics" both give
            // "pics/x.jpg".
            const std::string path = input + (input.back() == '/' ? "" : "/") + name;
            // "._" files are the resource forks a Mac writes beside each file on a drive of
            // another system: no photographs, whatever their extension. A symbolic link counts as
            // the file it leads to.
            if (name.rfind("._", 0) != 0 && HasPhotoExtension(name) && stat(path.c_str(), &file) == 0 &&
                S_ISREG(file.st_mode))
                names.push_back(name);
        }
        closedir(dir);
        if (names.empty())
            return (*error = "no photographs in the folder " + input), false;
        std::sort(names.begin(), names.end(), NaturalLess);
        for (const std::string& name : names)
            photos->push_back({input + (input.back() == '/' ? "" : "/") + name, name, "", 0});
    }
    return true;
}

// Seconds of the wall-clock time a photograph was taken, as its camera said, or else of the file's
// time on the local clock, so that both kinds compare.
int64_t TakenKey(const std::string& exifTaken, const std::string& path)
{
    std::tm when = {};
    // Accepts the EXIF form "YYYY:MM:DD HH:MM:SS" (at least 19 characters, year after 1900, month
    // 1 or more). timegm reads it as UTC, giving the camera's wall-clock time as a plain count
    // with no zone shift.
    if (exifTaken.size() >= 19 &&
        std::sscanf(exifTaken.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &when.tm_year, &when.tm_mon,
                    &when.tm_mday, &when.tm_hour, &when.tm_min, &when.tm_sec) == 6 &&
        when.tm_year > 1900 && when.tm_mon >= 1) {
        when.tm_year -= 1900;
        when.tm_mon -= 1;
        return int64_t(timegm(&when));
    }
    // If the file cannot even be stat-ed the key is 0, which sorts before every dated photograph.
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    // The modification time is turned into local broken-down time and read back as if it were UTC.
    // For example, 12:00 UTC in a UTC+2 zone becomes the key of 14:00, the same key as a camera
    // clock set to local time showing 14:00.
    std::tm local = {};
    localtime_r(&info.st_mtime, &local);
    return int64_t(timegm(&local));
}

// The captions of a caption file, given to the photographs in show order. The file is read and
// its lines counted before anything is prepared; with --order taken that order is found first
// (each photograph's date read ahead), and each photograph keeps its key for the final order.
bool TakeCaptionFile(const Settings& s, std::vector<Photo>* photos, std::string* error)
{
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
    std::string why;
    // Caption files over 16 MiB are refused.
    if (!ReadWholeFile(s.CaptionFile, uint64_t(16) << 20, &bytes, &why))
        return (*error = "cannot read the captions: " + why), false;
    if (!ReadCaptionLines(bytes, &lines, &why))
        return (*error = s.CaptionFile + ": " + why), false;
    // Exactly one line per photograph; ReadCaptionLines decides what counts as a line.
    if (lines.size() != photos->size())
        return (*error = s.CaptionFile + " has " + std::to_string(lines.size()) + " lines for " +
                         std::to_string(photos->size()) +
                         " photographs: give one line to each, in show order"), false;
    // Each photograph is read whole (up to 1 GiB) only for its date. If it cannot be read or has
    // no date, TakenKey falls back to the file's time.
    if (s.OrderTaken) {
        for (Photo& photo : *photos) {
            std::vector<uint8_t> file;
            PhotoFacts facts;
            std::string taken, ignored;
            if (ReadWholeFile(photo.Path, uint64_t(1) << 30, &file, &ignored) &&
                ReadPhotoFacts(file, &facts, &ignored))
                taken = facts.TakenAt;
            photo.Key = TakenKey(taken, photo.Path);
        }
        // A stable sort keeps the collected order among equal keys, the same rule the final sort
        // in Prepare uses. So line n lands on the n-th picture written.
        std::stable_sort(photos->begin(), photos->end(),
                         [](const Photo& a, const Photo& b) { return a.Key < b.Key; });
    }
    // Captions are handed out after sorting, so each line follows show order and not the order the
    // inputs were given in.
    for (size_t n = 0; n < lines.size(); ++n)
        (*photos)[n].Caption = lines[n];
    return true;
}

// Written only by the one worker that took its index, so no lock is needed. Staged is the
// temporary file in the staging folder, renamed into its numbered name at the end.
struct Outcome {
    bool Done = false, Failed = false;
    PreparedPhoto Prepared;  // without its bytes once written
    int64_t Key = 0;
    std::string Staged;
};

// Shared by all workers, so every public method takes the mutex. On a terminal it redraws a single
// line ("\r\033[K" returns to the line's start and clears it). Otherwise only Line prints
// anything.
class Progress {
public:
    Progress(size_t total, bool terminal) : total_(total), terminal_(terminal),
        start_(std::chrono::steady_clock::now()) {}

    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    void Starting(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = name;
        Draw();
    }
    void Finished()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        Draw();
    }
    // One line of its own, above the progress line.
    void Line(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (terminal_)
            std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "%s\n", text.c_str());
        Draw();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (terminal_)
            std::fputs("\r\033[K", stderr);
    }

private:
    // Called with the mutex held. The time left is the average so far times the photographs
    // remaining: 10 done in 20 s of 90 gives 2 s × 80 = 160 s, shown as "2:40 left".
    void Draw()
    {
        if (!terminal_)
            return;
        std::string left = "";
        if (done_ > 0) {
            const double each = Seconds() / double(done_);
            const long seconds = long(each * double(total_ - done_) + 0.5);
            char text[32];
            std::snprintf(text, sizeof text, ", %ld:%02ld left", seconds / 60, seconds % 60);
            left = text;
        }
        std::fprintf(stderr, "\r\033[K%zu of %zu%s  %s", done_, total_, left.c_str(),
                     Utf8Prefix(current_, 50).c_str());
        std::fflush(stderr);
    }

    std::mutex mutex_;
    size_t total_, done_ = 0;
    bool terminal_;
    std::string current_;
    std::chrono::steady_clock::time_point start_;
};

// Removes the folder's entries one level deep and then the folder itself, ignoring every failure.
void RemoveFolder(const std::string& folder)
{
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                std::remove((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// True when the folder holds nothing but pictures of an earlier run (00001.jpg, ...): only such a
// folder is replaced, so that --force can never empty a folder of photographs.
bool HoldsOnlyPreparedPictures(const std::string& folder)
{
    // An unreadable folder counts as not replaceable.
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool only = true;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Exactly five digits and ".jpg": "00001.jpg" passes, "1.jpg" and "00001.JPG" do not. An
        // empty folder passes.
        const bool numbered = name.size() == 9 && name.compare(5, 4, ".jpg") == 0 &&
                              name.find_first_not_of("0123456789") == 5;
        only = only && numbered;
    }
    closedir(dir);
    return only;
}

int Prepare(Settings& s)
{
    std::string error;
    struct stat existing;
    // lstat does not follow links, so a symbolic link at OUT-FOLDER is not a directory here and is
    // refused even with --force.
    const bool outExists = lstat(s.OutFolder.c_str(), &existing) == 0;
    if (outExists && !s.Force)
        return ReportError(kTool, s.OutFolder + " exists (use --force to replace a folder)", kUsageExit);
    if (outExists && !(S_ISDIR(existing.st_mode) && HoldsOnlyPreparedPictures(s.OutFolder)))
        return ReportError(kTool, s.OutFolder + " holds more than pictures kvprepare made: not replaced",
                           kUsageExit);
    std::vector<Photo> photos;
    if (!CollectPhotos(s.Inputs, &photos, &error))
        return ReportError(kTool, error, kUsageExit);
    // With both a caption file and --order taken, the keys were computed in TakeCaptionFile;
    // reusing them keeps the final order the same one the captions were given to.
    const bool keyed = s.Caption == CaptionMode::File && s.OrderTaken;
    if (s.Caption == CaptionMode::File && !TakeCaptionFile(s, &photos, &error))
        return ReportError(kTool, error, kUsageExit);
    // One budget is shared by every worker through the copied options.
    MemoryBudget budget(DefaultMemoryBudget());
    s.Options.Budget = &budget;

    // From before the folder is made, so that no interrupt can leave it behind.
    struct sigaction interrupt = {};
    interrupt.sa_handler = OnInterrupt;
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &interrupt, nullptr);
    sigaction(SIGHUP, &interrupt, nullptr);
    // Everything goes into a folder of its own beside the output, renamed into place at the end.
    std::string staging = s.OutFolder;
    // Trailing slashes are dropped so the staging folder sits beside OUT-FOLDER ("out/" gives
    // "out.partial-…"), and not inside it. A lone "/" is kept.
    while (staging.size() > 1 && staging.back() == '/')
        staging.pop_back();
    staging += ".partial-XXXXXX";
    if (!mkdtemp(&staging[0]))
        return ReportError(kTool, "cannot make a folder beside " + s.OutFolder, 1);

    const size_t total = photos.size();
    std::vector<Outcome> outcomes(total);
    Progress progress(total, isatty(2) != 0);
    // Each worker takes the next index from this counter, so every photograph is prepared by
    // exactly one thread.
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false}, writeFailed{false};
    auto work = [&]() {
        PhotoWorkspace workspace;
        // stop and Interrupted are checked before a new index is taken, so a worker always
        // finishes the photograph it started.
        for (size_t i; !stop && !Interrupted && (i = next++) < total;) {
            const Photo& photo = photos[i];
            progress.Starting(photo.Name);
            Outcome& outcome = outcomes[i];
            std::vector<uint8_t> file;
            std::string why;
            bool prepared = false;
            // Copied for each photograph because CaptionText differs from one to the next.
            PrepareOptions options = s.Options;
            options.Caption = s.Caption == CaptionMode::None ? CaptionSource::None
                            : s.Caption == CaptionMode::Date ? CaptionSource::Date
                                                             : CaptionSource::Given;
            if (s.Caption == CaptionMode::Name)
                options.CaptionText = NameCaption(photo.Name);
            else if (s.Caption == CaptionMode::File)
                options.CaptionText = photo.Caption;
            // Photographs beyond 1 GiB are no photographs.
            if (ReadWholeFile(photo.Path, uint64_t(1) << 30, &file, &why)) {
                why.clear();
                // Memory running out is this photograph's failure, not the run's: the budget
                // leaves room for the others.
                try {
                    prepared = PreparePhoto(file, options, &outcome.Prepared, &why, &workspace);
                } catch (const std::bad_alloc&) {
                    why = "not enough memory to prepare it";
                    // A fresh workspace drops whatever the failed attempt had allocated.
                    workspace = PhotoWorkspace();
                }
                if (prepared) {
                    char name[32];
                    // Staged files are named by collection index, and renamed into show order only
                    // after everything is done.
                    std::snprintf(name, sizeof name, "/%06zu.tmp", i);
                    outcome.Staged = staging + name;
                    std::string writeError;
                    // A write failure stops every worker. The outcome is still marked Done, but
                    // the run ends with 1 below.
                    if (!WriteFileSafely(outcome.Staged, outcome.Prepared.Jpeg, false, &writeError)) {
                        writeFailed = stop = true;
                        progress.Line(std::string(kTool) + ": cannot write into " + staging + ": " + writeError);
                    }
                    if (outcome.Prepared.CaptionMissingGlyphs > 0)
                        progress.Line(std::string(kTool) + ": " + photo.Path + ": no font here has " +
                                      std::to_string(outcome.Prepared.CaptionMissingGlyphs) +
                                      " of the characters of its caption (drawn as boxes)");
                    // The bytes are on disk, so they are freed; only the facts are kept for the
                    // summary and the ordering.
                    outcome.Prepared.Jpeg = std::vector<uint8_t>();
                    // With neither key source the key is 0 for all, and the stable sort keeps the
                    // collected order.
                    outcome.Key = keyed ? photo.Key
                                  : s.OrderTaken ? TakenKey(outcome.Prepared.TakenAt, photo.Path) : 0;
                    outcome.Done = true;
                } else {
                    why = photo.Path + ": " + why;
                }
            }
            if (!outcome.Done) {
                outcome.Failed = true;
                progress.Line(std::string(kTool) + ": left out " + why);
                // With --strict the other workers stop after their current photograph.
                if (s.Strict)
                    stop = true;
            }
            progress.Finished();
        }
    };
    // hardware_concurrency may report 0, and max turns that into one job.
    const int jobs = s.Jobs > 0 ? s.Jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    // The calling thread is one of the jobs, and no more threads are started than there are
    // photographs.
    for (int j = 1; j < jobs && size_t(j) < total; ++j)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    progress.Clear();

    std::vector<size_t> order;
    size_t failed = 0, turned = 0, lossless = 0, captioned = 0;
    for (size_t i = 0; i < total; ++i) {
        if (outcomes[i].Done)
            order.push_back(i);
        failed += outcomes[i].Failed;
        turned += outcomes[i].Done && outcomes[i].Prepared.Turned;
        lossless += outcomes[i].Done && outcomes[i].Prepared.Lossless;
        captioned += outcomes[i].Done && outcomes[i].Prepared.Captioned;
    }
    // The reason was already printed through progress.Line, so this returns 1 without another
    // message.
    if (writeFailed) {
        RemoveFolder(staging);
        return 1;
    }
    // Checked before the other outcomes: an interrupt wins. SIGINT (2), for example, exits with
    // 130.
    if (Interrupted) {
        RemoveFolder(staging);
        return ReportError(kTool, "interrupted; nothing written", 128 + int(Interrupted));
    }
    if (order.empty() || (s.Strict && failed > 0)) {
        RemoveFolder(staging);
        return ReportError(kTool, s.Strict ? "stopped at the first photograph that cannot be read; nothing written"
                                           : "no picture remains; nothing written", kUsageExit);
    }
    // The order collected (inputs as given, each folder's names in natural order), or by the
    // time taken and then that order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return outcomes[a].Key < outcomes[b].Key; });
    // Numbers run 00001, 00002, … over the prepared pictures only, so photographs left out leave
    // no gaps.
    for (size_t n = 0; n < order.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05zu.jpg", n + 1);
        if (std::rename(outcomes[order[n]].Staged.c_str(), (staging + name).c_str()) != 0) {
            RemoveFolder(staging);
            return ReportError(kTool, "cannot rename inside " + staging, 1);
        }
    }
    // An existing folder is moved aside until the new one is in its place.
    std::string aside;
    // mkdtemp picks an unused name and rmdir frees it, so the rename below can take that name.
    if (outExists) {
        aside = staging.substr(0, staging.rfind(".partial-")) + ".replaced-XXXXXX";
        if (!mkdtemp(&aside[0]) || rmdir(aside.c_str()) != 0 ||
            std::rename(s.OutFolder.c_str(), aside.c_str()) != 0) {
            RemoveFolder(staging);
            return ReportError(kTool, "cannot move " + s.OutFolder + " aside", 1);
        }
    }
    // If the new folder cannot take its place, the old one is moved back before the staging folder
    // is removed.
    if (std::rename(staging.c_str(), s.OutFolder.c_str()) != 0) {
        if (!aside.empty())
            std::rename(aside.c_str(), s.OutFolder.c_str());
        RemoveFolder(staging);
        return ReportError(kTool, "cannot make " + s.OutFolder, 1);
    }
    // The old folder is removed only once the new one is in place.
    if (!aside.empty())
        RemoveFolder(aside);
    std::string captions;
    // In date mode, the pictures that had no date taken are counted separately in the summary.
    if (s.Caption != CaptionMode::None)
        captions = ", " + std::to_string(captioned) + " captioned" +
                   (s.Caption == CaptionMode::Date && captioned < order.size()
                        ? " (" + std::to_string(order.size() - captioned) + " without a date taken)"
                        : std::string());
    std::printf("%s: %zu of %zu photographs prepared into %s (%zu turned upright, %zu losslessly "
                "kept%s; %zu left out) in %.1f s\n",
                kTool, order.size(), total, s.OutFolder.c_str(), turned, lossless, captions.c_str(),
                failed, progress.Seconds());
    return 0;
}

}  // namespace

// ParseArguments fills Settings and Prepare does the whole run; both are handed to RunTool.
int main(int argc, char** argv)
{
    return RunTool(kTool, kUsage, argc, argv, ParseArguments, Prepare);
}
