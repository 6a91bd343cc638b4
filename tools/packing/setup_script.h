// The NSIS script of a saver's setup program. The setup program installs <name>.scr where the
// platform lists screen savers (the system folder; SysWOW64 for the 32-bit build on 64-bit
// Windows), and <name>.dat, the songs juk?????.*, uninstall.exe and INSTALL.LOG into the install
// folder; it writes the uninstall entry that the uninstaller removes and whose InstallLocation the
// saver's data folder lookup reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class SetupArch { X86, Amd64 };
enum class SetupCompression { Lzma, Zlib, None };

struct SetupScriptSpec {
    SetupArch Arch = SetupArch::X86;
    SetupCompression Compression = SetupCompression::Lzma;
    // Texts in Windows-1252 (the x86 build's ANSI code page); the script is written in UTF-8.
    std::string Name;            // the saver's name: <Name>.scr, <Name>.dat, the registry key
    std::string Publisher;
    // Tells packages of one name apart: a setup replaces an earlier install of another package
    // only when the user says so. Letters, digits, '.', '-' and '_'.
    std::string PackageId;
    uint32_t VersionMajor = 0;
    uint32_t VersionMinor = 0;
    std::string Version = "0.0.0.0";  // four numbers: the setup program's version resource
    // Files to pack, as makensis finds them (names relative to the script's folder, no wildcards).
    std::string SaverFile;       // the saver program of the setup's own build
    std::string UninstallerFile;
    std::string ShowFile;
    struct Song {
        std::string File;        // to pack
        std::string Installed;   // juk00001.wav, ...
    };
    std::vector<Song> Songs;
    std::string OutFile;         // where makensis writes the setup program: a plain name, no $
};

// UTF-8 text as the inside of an NSIS string in double quotes: every $ through the script's
// KV_DOLLAR define (so that neither a variable, a language string nor a define reference is
// formed), " and control characters as $\" $\r $\n $\t. makensis reads $\ escapes before it
// reads $$, so a $ right before a \ would swallow it ($\n, $\"): such a $ comes from the run-time
// variable KvDollar instead, and the text may then be used only where the setup program expands
// variables (not in compile-time texts such as the version resource).
std::string NsisEscaped(const std::string& utf8);

// The whole script, UTF-8 with a byte order mark (makensis -INPUTCHARSET UTF8 reads it; the x86
// build's strings then land in Windows-1252).
std::string BuildSetupScript(const SetupScriptSpec& spec);
