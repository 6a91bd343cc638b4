/*
 * Serializes a ShowSpec into show-file bytes and writes them to disk without exposing a partial
 * file. BuildShowFile first checks every size and stream index. It then lays out the file in
 * order: a zero-filled area holding the banner, the header at kShowHeaderOffset, the title and
 * description with 16-bit length prefixes, one table entry per picture, and the JPEG streams.
 * WriteFileSafely writes those bytes into an exclusively created sibling file from
 * CreateUniqueFile, and MoveIntoPlace then renames or links that file onto the target.
 */
#include "show_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The largest value a signed 32-bit table offset can hold; both the table size and each stream's
// start offset are bounded by it.
constexpr uint64_t kLargestOffset = 0x7FFFFFFF;
// The text length prefix is 16 bits, so longer texts are rejected before PutText would truncate
// their length.
constexpr size_t kLargestTextLength = 0xFFFF;

void PutInt8(std::vector<uint8_t>& out, int8_t value)
{
    out.push_back(uint8_t(value));
}

// Little-endian, so 0x1234 is written as 34 12.
void PutUint16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Little-endian, low byte first, so 1 is written as 01 00 00 00.
void PutUint32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    PutUint16(out, uint16_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void PutShowHeader(std::vector<uint8_t>& out, const ShowHeader& header, int32_t pictureCount)
{
    // The face count byte comes first, then the 4-byte picture count, then each byte field in
    // kShowHeaderByteFields order.
    PutInt8(out, header.FaceCount);
    PutUint32(out, uint32_t(pictureCount));
    for (const ShowHeaderByteField& field : kShowHeaderByteFields)
        PutInt8(out, header.*field.Member);
}

std::vector<uint8_t> Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return {};
}

bool SetError(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

std::string Describe(const std::string& path, int errorNumber)
{
    return path + ": " + std::strerror(errorNumber);
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Part of each temporary name, so concurrent writers in different processes pick different
// candidates.
long ProcessId()
{
#ifdef _WIN32
    return long(_getpid());
#else
    return long(getpid());
#endif
}

// Opens `path` for writing only if no file of that name exists (no race with another creator).
std::FILE* CreateExclusively(const std::string& path, int* errorNumber)
{
#ifdef _WIN32
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
#else
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
#endif
    if (fd < 0) {
        *errorNumber = errno;
        return nullptr;
    }
#ifdef _WIN32
    std::FILE* file = _fdopen(fd, "wb");
#else
    std::FILE* file = fdopen(fd, "wb");
#endif
    // If fdopen fails, the descriptor is closed and the newly created file is removed, so a failed
    // open leaves nothing behind.
    if (!file) {
        *errorNumber = errno;
#ifdef _WIN32
        _close(fd);
#else
        close(fd);
#endif
        std::remove(path.c_str());
    }
    return file;
}

}  // namespace

ShowHeader DistinctShowHeader()
{
    ShowHeader header;
    header.FaceCount = 6;
    // OrbitCopies, DistanceIndex, OrbitMain, OrbitStep, SpinStepX, SpinStepY, SpinStepZ, SlowTicks,
    // KeepOrder, BookTilt, PauseSeconds, TurnStep, CoverFirst.
    const int8_t values[kShowHeaderByteFieldCount] = {2, 3, 1, -5, 7, -8, 9, 1, 1, -30, 4, -6, 1};
    // The values array follows kShowHeaderByteFields order, so the fields come out distinct
    // whatever member each entry points to.
    for (size_t i = 0; i < kShowHeaderByteFieldCount; ++i)
        header.*kShowHeaderByteFields[i].Member = values[i];
    return header;
}

std::vector<uint8_t> BuildShowFile(const ShowSpec& spec, std::string* error)
{
    // All sizes and indices are checked before any offset is computed, so a bad spec yields an
    // empty vector and an error, not a short file.
    if (spec.Banner.size() > kBannerTextSize)
        return Fail(error, "banner text is " + std::to_string(spec.Banner.size()) +
                               " bytes long; at most " + std::to_string(kBannerTextSize) + " fit");
    if (spec.Title.size() > kLargestTextLength)
        return Fail(error, "title is " + std::to_string(spec.Title.size()) +
                               " bytes long; at most 65535 fit");
    if (spec.Description.size() > kLargestTextLength)
        return Fail(error, "description is " + std::to_string(spec.Description.size()) +
                               " bytes long; at most 65535 fit");
    for (size_t i = 0; i < spec.Entries.size(); ++i) {
        const int stream = spec.Entries[i].Stream;
        // Stream -1 selects RawOffset, and anything below -1 or past the last stream is rejected;
        // the table loop can therefore index streamOffsets without checking.
        if (stream < -1 || (stream >= 0 && size_t(stream) >= spec.Streams.size()))
            return Fail(error, "picture entry " + std::to_string(i) + " names stream " +
                                   std::to_string(stream) + ", but there are only " +
                                   std::to_string(spec.Streams.size()));
    }

    // Bounds the table so that the table size times kPictureEntrySize cannot push offsets past the
    // signed 32-bit range.
    if (spec.Entries.size() > kLargestOffset / kPictureEntrySize)
        return Fail(error, "too many picture entries");

    // The texts follow the header, each after a 2-byte length prefix; a 5-byte title and an empty
    // description put the table at kShowTitleOffset + 9.
    const uint64_t tableOffset = kShowTitleOffset + 2 + spec.Title.size() + 2 +
                                 spec.Description.size();
    const uint64_t streamsOffset = tableOffset + uint64_t(kPictureEntrySize) * spec.Entries.size();
    std::vector<uint64_t> streamOffsets;
    uint64_t end = streamsOffset;
    for (const std::vector<uint8_t>& stream : spec.Streams) {
        // Only stream starts are checked, because the table stores starts and not ends, so the
        // last stream may run beyond 2^31-1.
        if (end > kLargestOffset)
            return Fail(error, "stream " + std::to_string(streamOffsets.size()) +
                                   " would start at offset " + std::to_string(end) +
                                   ", beyond the largest offset a picture table holds (2^31-1)");
        streamOffsets.push_back(end);
        end += stream.size();
    }
    // This can only trigger where size_t is narrower than 64 bits.
    if (end > SIZE_MAX)
        return Fail(error, "show file of " + std::to_string(end) + " bytes does not fit in memory");

    std::vector<uint8_t> out;
    out.reserve(size_t(end));
    out.resize(size_t(kBannerTextOffset), 0);
    out.insert(out.end(), spec.Banner.begin(), spec.Banner.end());
    // Zero-pads the rest of the banner area up to the header, so a banner shorter than the maximum
    // is followed by zero bytes.
    out.resize(size_t(kShowHeaderOffset), 0);

    // ForcePictureCount lets the header's count disagree with the table length.
    const int32_t pictureCount = spec.ForcePictureCount ? spec.Header.PictureCount
                                                        : int32_t(spec.Entries.size());
    PutShowHeader(out, spec.Header, pictureCount);
    PutText(out, spec.Title);
    PutText(out, spec.Description);

    for (const ShowPictureEntry& entry : spec.Entries) {
        // A raw offset is written as its two's-complement bit pattern, so -1 becomes FF FF FF FF.
        const int32_t offset = entry.Stream < 0 ? entry.RawOffset
                                                : int32_t(streamOffsets[size_t(entry.Stream)]);
        PutUint32(out, uint32_t(offset));
        PutUint32(out, entry.Extra);
    }
    for (const std::vector<uint8_t>& stream : spec.Streams)
        out.insert(out.end(), stream.begin(), stream.end());

    // A TruncateAt of 0, or one at or beyond the file's length, leaves the file whole.
    if (spec.TruncateAt != 0 && spec.TruncateAt < out.size())
        out.resize(size_t(spec.TruncateAt));
    return out;
}

bool MoveIntoPlace(const std::string& temporary, const std::string& path, bool overwrite,
                   std::string* error)
{
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING, MoveFileExA fails when the target exists, which keeps the
    // no-overwrite rule.
    const DWORD flags = overwrite ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExA(temporary.c_str(), path.c_str(), flags))
        return true;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return SetError(error, path + ": already exists");
    return SetError(error, path + ": cannot be replaced (error " + std::to_string(code) + ")");
#else
    if (overwrite) {
        if (std::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        return SetError(error, Describe(path, errno));
    }
    // link fails with EEXIST if the target exists, even one created after any earlier check; on
    // success the temporary name is dropped and the data stays under the target.
    if (link(temporary.c_str(), path.c_str()) == 0) {
        unlink(temporary.c_str());
        return true;
    }
    const int linkError = errno;
    if (linkError == EEXIST)
        return SetError(error, path + ": already exists");
    // File systems without hard links: look, then rename.
    if (linkError == EPERM || linkError == ENOTSUP || linkError == EXDEV || linkError == EMLINK) {
        // Without hard links this check and the rename are separate steps.
        if (PathExists(path))
            return SetError(error, path + ": already exists");
        if (std::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        return SetError(error, Describe(path, errno));
    }
    // Other link failures are reported with link's own errno.
    return SetError(error, Describe(path, linkError));
#endif
}

std::string TemporaryFolder()
{
#ifdef _WIN32
    const char* const names[] = {"TEMP", "TMP"};
    const char* fallback = ".";
#else
    const char* const names[] = {"TMPDIR"};
    const char* fallback = "/tmp";
#endif
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // An empty variable is skipped like a missing one; the first non-empty one wins.
        if (value && *value)
            return value;
    }
    return fallback;
}

std::FILE* CreateUniqueFile(const std::string& stem, const std::string& suffix,
                            std::string* createdPath, std::string* error)
{
    int errorNumber = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // For the path "out" this tries "out.part4242-0.tmp", then "-1" and so on, up to 1000
        // names.
        const std::string candidate = stem + std::to_string(ProcessId()) + "-" +
                                      std::to_string(attempt) + suffix;
        std::FILE* file = CreateExclusively(candidate, &errorNumber);
        if (file) {
            *createdPath = candidate;
            return file;
        }
        // Only a name collision is worth retrying; any other error ends the loop.
        if (errorNumber != EEXIST)
            break;
    }
    // The error shows the name pattern with * in place of the number.
    SetError(error, Describe(stem + "*" + suffix, errorNumber));
    return nullptr;
}

bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite,
                     std::string* error)
{
    if (path.empty())
        return SetError(error, "no output file named");
    // This gives an early, clear error before a temporary file is made; MoveIntoPlace still
    // enforces the rule at the end.
    if (!overwrite && PathExists(path))
        return SetError(error, path + ": already exists");

    std::string temporary;
    // The temporary file sits next to the target so the final rename or link stays on one file
    // system.
    std::FILE* file = CreateUniqueFile(path + ".part", ".tmp", &temporary, error);
    if (!file)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is captured before fclose can change it; an empty vector skips fwrite and counts as
    // written.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        // Reports the write's errno if the write failed, otherwise the errno from fclose.
        return SetError(error, Describe(temporary, written ? errno : writeError));
    }
    // On failure the temporary file is removed, so only the target name can hold finished data.
    if (!MoveIntoPlace(temporary, path, overwrite, error)) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
