/*
 * Builds the text of an NSIS script that installs one screen saver, from a SetupScriptSpec.
 * BuildSetupScript writes a UTF-8 byte order mark, then the header (defines, compressor, version
 * resource, pages), then the functions ReadEntry, .onInit, CheckInstallFolder and DirectoryLeave,
 * CheckFilesInUse, IsNewSong, MakeActive and OpenSettings, and .onInstFailed, and last the install
 * section. The generated functions share NSIS variables such as $EntryState, $EarlierDir,
 * $SaverPath and $Wrote. ReadEntry fills the entry state, .onInit sets the paths and defaults, and
 * the section relies on both. Every Windows-1252 text goes through Text, or CompileTimeText for
 * the version resource, before it is written. The section writes each file under a ".new" name
 * first, then the log and the uninstall entry, and only then puts the files in place, so
 * .onInstFailed can undo a half-written run.
 */
#include "setup_script.h"

#include <algorithm>
#include <sstream>

#include "limits_and_keys.h"
#include "setup_inputs.h"

// The setup program's fixed variables and functions (setup_functions.nsh, embedded by the build).
extern const char kSetupFunctions[];

namespace {

// Paths the saver and the uninstaller hold have at most this many characters.
constexpr size_t kLongestPath = kPathSize - 1;

// The uninstall entry's key path up to the saver's name.
const std::string kUninstallEntryPrefix = std::string(kUninstallKey) + "\\";

// Windows-1252 text as the inside of an NSIS string.
std::string Text(const std::string& ansi)
{
    // The script is read as UTF-8, so the Windows-1252 bytes are converted first and only then
    // escaped; for example the name A$B becomes A${KV_DOLLAR}B.
    return NsisEscaped(Windows1252ToUtf8(ansi));
}

// New files are written under their names with this added, and put in place once all are written.
const char kStaged[] = ".new";

// The longest part that the install folder is extended by: "\<name>.dat", "\uninstall.exe", ...,
// while staged.
size_t LongestTail(const SetupScriptSpec& spec)
{
    size_t longest = std::max(sizeof("\\uninstall.exe"), sizeof("\\INSTALL.LOG")) - 1;
    // The 64-bit setup may meet the UTF-8 code page, where a Windows-1252 letter takes up to three bytes.
    const size_t nameBytes = spec.Arch == SetupArch::Amd64 ? Windows1252ToUtf8(spec.Name).size() : spec.Name.size();
    // The 1 is the backslash and the 4 is ".dat". A 100-byte name gives 105, which outgrows the
    // fixed tails, while an 8-byte name gives 13 and leaves 14 as the longest.
    longest = std::max(longest, 1 + nameBytes + 4);
    // An installed song name such as juk00001.wav adds 1 + 12 = 13 characters.
    for (const SetupScriptSpec::Song& song : spec.Songs)
        longest = std::max(longest, 1 + song.Installed.size());
    // Every file is first written with ".new" appended, so the tail grows by 4. With short names
    // the result is 14 + 4 = 18.
    return longest + sizeof(kStaged) - 1;
}

// Windows-1252 text as the inside of a compile-time string (the version resource): makensis takes
// it as it stands there, $$ included, so a $ comes from KV_DOLLAR_TEXT; the run-time KvDollar
// cannot stand there either, so a $ right before a \ is written "$ \" (in this text alone).
std::string CompileTimeText(const std::string& ansi)
{
    // A space is put between a $ and a following backslash, so NsisEscaped sees $ followed by a
    // space and writes ${KV_DOLLAR}, never $KvDollar. For example, A$\B becomes A$ \B.
    std::string spaced;
    for (size_t i = 0; i < ansi.size(); ++i) {
        spaced += ansi[i];
        if (ansi[i] == '$' && i + 1 < ansi.size() && ansi[i + 1] == '\\')
            spaced += ' ';
    }
    std::string text = Text(spaced);
    // The search restarts at the same position after each replacement. That cannot loop, because
    // ${KV_DOLLAR_TEXT} differs from ${KV_DOLLAR} at the character after DOLLAR ('_' against '}').
    const std::string dollar = "${KV_DOLLAR}";
    for (size_t at = text.find(dollar); at != std::string::npos; at = text.find(dollar, at))
        text.replace(at, dollar.size(), "${KV_DOLLAR_TEXT}");
    return text;
}

// Writes everything before the functions: the defines the rest of the script uses (KV_DOLLAR,
// KV_PACKAGE, KV_STAGED), an ANSI target for the 32-bit build and a Unicode target for the 64-bit
// one, the compressor, the version resource and the pages. `name` is already escaped NSIS text.
void WriteHeader(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    const bool x86 = spec.Arch == SetupArch::X86;
    out << "; The setup program of the screen saver \"" << name << "\", written by kvpack.\n"
        << "; makensis -NOCONFIG -INPUTCHARSET UTF8 builds it from the folder of this script.\n"
        << "!define KV_DOLLAR \"$$\"\n"
        << "!define KV_DOLLAR_TEXT \"$\"\n"
        << "!define KV_PACKAGE \"" << spec.PackageId << "\"\n"
        << "!define KV_INTERNAL_NAME \"" << KELVANE_INTERNAL_NAME << "\"\n"
        << "!define KV_STAGED \"" << kStaged << "\"\n"
        << (x86 ? "Unicode false\nTarget x86-ansi\n" : "Unicode true\nTarget amd64-unicode\n");
    // Solid compression packs all files as one stream. None turns compression off altogether.
    switch (spec.Compression) {
    case SetupCompression::Lzma: out << "SetCompressor /SOLID lzma\n"; break;
    case SetupCompression::Zlib: out << "SetCompressor /SOLID zlib\n"; break;
    case SetupCompression::None: out << "SetCompress off\n"; break;
    }
    // The default folder of a second install is the first one's, set in .onInit: InstallDirRegKey
    // would take the key's path unprocessed, $ escapes and all.
    out << "RequestExecutionLevel admin\n"
        << "ManifestDPIAware true\n"
        << "Name \"" << name << "\"\n"
        << "Caption \"" << name << " Setup\"\n"
        << "OutFile \"" << spec.OutFile << "\"\n"
        << "InstallDir \"" << (x86 ? "$PROGRAMFILES" : "$PROGRAMFILES64") << "\\" << name << "\"\n"
        << "ShowInstDetails show\n"
        << "VIProductVersion " << spec.Version << "\n"
        << "VIAddVersionKey /LANG=1033 ProductName \"" << CompileTimeText(spec.Name) << " Screen Saver\"\n"
        << "VIAddVersionKey /LANG=1033 FileDescription \"" << CompileTimeText(spec.Name) << " Setup\"\n"
        << "VIAddVersionKey /LANG=1033 FileVersion \"" << spec.Version << "\"\n"
        << "VIAddVersionKey /LANG=1033 ProductVersion \"" << spec.Version << "\"\n";
    // The publisher, when given, as the company; LegalCopyright is a key makensis wants present.
    out << "VIAddVersionKey /LANG=1033 CompanyName \"" << CompileTimeText(spec.Publisher) << "\"\n"
        << "VIAddVersionKey /LANG=1033 LegalCopyright \"" << CompileTimeText(spec.Publisher) << "\"\n";
    // x64.nsh and WinVer.nsh are included only for the 32-bit setup, the only one whose script
    // uses ${RunningX64} and ${IsNT}. The embedded functions follow the includes. The finish page
    // names MakeActive and OpenSettings, which are written later in the script.
    out << "\n!include MUI2.nsh\n!include LogicLib.nsh\n!include FileFunc.nsh\n"
        << (x86 ? "!include x64.nsh\n!include WinVer.nsh\n" : "") << "\n"
        << kSetupFunctions << "\n"
        << "!define MUI_ABORTWARNING\n"
        << "!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave\n"
        << "!insertmacro MUI_PAGE_DIRECTORY\n"
        << "!insertmacro MUI_PAGE_INSTFILES\n"
        << "!define MUI_FINISHPAGE_SHOWREADME \"\"\n"
        << "!define MUI_FINISHPAGE_SHOWREADME_TEXT \"Make it the active screen saver\"\n"
        << "!define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeActive\n"
        << "!define MUI_FINISHPAGE_RUN\n"
        << "!define MUI_FINISHPAGE_RUN_TEXT \"Open its settings\"\n"
        << "!define MUI_FINISHPAGE_RUN_FUNCTION OpenSettings\n"
        << "!insertmacro MUI_PAGE_FINISH\n"
        << "!insertmacro MUI_LANGUAGE \"English\"\n\n";
}

// Ends the setup before it has changed anything: a message (none when silent) and exit code 2.
void WriteRefusal(std::ostringstream& out, const std::string& indent, const std::string& message)
{
    // With /SD IDOK a silent setup skips the message box but still sets exit code 2 and quits.
    out << indent << "MessageBox MB_ICONSTOP|MB_OK \"" << message << "\" /SD IDOK\n"
        << indent << "SetErrorLevel 2\n"
        << indent << "Quit\n";
}

// The uninstall entry of this name: EntryState 0 (none, or a key without values), 1 (an earlier
// install of this saver: its DisplayName, and its UninstallString naming the uninstaller in its
// InstallLocation) or 2 (another program's, which this setup must leave alone).
void WriteReadEntry(std::ostringstream& out, const std::string& key, const std::string& name)
{
    out << "Function ReadEntry\n"
        << "  StrCpy $EntryState 0\n"
        << "  StrCpy $EarlierDir \"\"\n"
        << "  StrCpy $EarlierIcon \"\"\n"
        << "  StrCpy $EarlierPackage \"\"\n"
        << "  ClearErrors\n"
        << "  EnumRegValue $R0 HKLM \"" << key << "\" 0\n"
        << "  ${If} $R0 == \"\"\n"
        << "    EnumRegKey $R0 HKLM \"" << key << "\" 0\n"
        << "    ${If} $R0 == \"\"\n"
        << "      Return\n"
        << "    ${EndIf}\n"
        << "  ${EndIf}\n"
        << "  StrCpy $EntryState 2\n"
        << "  ReadRegStr $R0 HKLM \"" << key << "\" \"DisplayName\"\n"
        << "  ReadRegStr $R1 HKLM \"" << key << "\" \"InstallLocation\"\n"
        << "  ReadRegStr $R2 HKLM \"" << key << "\" \"UninstallString\"\n"
        << "  ${If} $R0 == $EntryName\n"
        << "  ${AndIf} $R1 != \"\"\n"
        << "  ${AndIf} $R2 == \"$\\\"$R1\\uninstall.exe$\\\"\"\n"
        << "    StrCpy $EntryState 1\n"
        << "    StrCpy $EarlierDir $R1\n"
        << "    ReadRegStr $EarlierIcon HKLM \"" << key << "\" \"DisplayIcon\"\n"
        << "    ReadRegStr $EarlierPackage HKLM \"" << key << "\" \"PackageIdentity\"\n"
        << "  ${EndIf}\n"
        << "FunctionEnd\n\n";
}

// The setups of both builds use one name: the 64-bit one lists its install in the registry's 64-bit
// view, the 32-bit one (on 64-bit Windows) in the 32-bit view. An entry of the name in the other
// view (the other build's install, or another program's) ends the setup, so that one name is
// never installed twice, in two system folders under two entries.
void WriteOtherViewCheck(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& key,
                         const std::string& name)
{
    // The 32-bit setup checks the 64-bit view only when Windows is 64-bit, so its lines sit one
    // level deeper inside ${If} ${RunningX64}. The 64-bit setup always checks the 32-bit view.
    // SetRegView default is restored before the test, so later registry calls use the setup's own
    // view.
    const bool x86 = spec.Arch == SetupArch::X86;
    const std::string indent = x86 ? "    " : "  ";
    if (x86)
        out << "  ${If} ${RunningX64}\n";
    out << indent << "SetRegView " << (x86 ? "64" : "32") << "\n"
        << indent << "EnumRegValue $R0 HKLM \"" << key << "\" 0\n"
        << indent << "EnumRegKey $R1 HKLM \"" << key << "\" 0\n"
        << indent << "SetRegView default\n"
        << indent << "${If} $R0 != \"\"\n"
        << indent << "${OrIf} $R1 != \"\"\n";
    // The refusal names the other build's bitness: the 32-bit setup reports a 64-bit entry and the
    // 64-bit setup a 32-bit one.
    WriteRefusal(out, indent + "  ",
                 "The name $\\\"" + name + "$\\\" is already installed by a " + (x86 ? "64" : "32") +
                     "-bit setup (its entry in the list of installed programs). Setup ends: uninstall that first, "
                     "or give this screen saver another name.");
    out << indent << "${EndIf}\n";
    if (x86)
        out << "  ${EndIf}\n";
}

// .onInit: where the saver program goes, the /ACTIVE switch, a name that the machine's ANSI code
// page cannot write refused (the saver and the uninstaller work with ANSI paths), a name that other
// software holds refused, and the earlier install's folder as the default.
void WriteInit(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    // The order inside .onInit matters. $KvDollar is set first because any later string may hold
    // it. $SaverPath and $EntryName are set before ReadEntry and the file checks that use them.
    // The refusals come before the folder default, so a refused run never changes $INSTDIR.
    const bool x86 = spec.Arch == SetupArch::X86;
    const std::string key = kUninstallEntryPrefix + name;
    out << "Function .onInit\n"
        << "  StrCpy $KvDollar \"$$\"\n"
        << "  StrCpy $ShowFileName \"" << name << ".dat\"\n"
        << "  StrCpy $EntryName \"" << name << " Screen Saver\"\n"
        << "  StrCpy $Wrote 0\n";
    // On 64-bit Windows the 32-bit saver goes to SysWOW64, written out so the path kept in the log
    // and in DisplayIcon names that folder itself. $SYSDIR would name System32, which a 32-bit
    // process only reaches through redirection.
    if (x86)
        out << "  ${If} ${RunningX64}\n"
            << "    StrCpy $SaverPath \"$WINDIR\\SysWOW64\\" << name << ".scr\"\n"
            << "  ${Else}\n"
            << "    StrCpy $SaverPath \"$SYSDIR\\" << name << ".scr\"\n"
            << "  ${EndIf}\n";
    else
        out << "  StrCpy $SaverPath \"$SYSDIR\\" << name << ".scr\"\n";
    // ${GetOptions} sets the error flag when /ACTIVE is absent, so the flag is cleared just before
    // the call and read just after.
    out << "  StrCpy $MakeActiveNow 0\n"
        << "  ${GetParameters} $R0\n"
        << "  ClearErrors\n"
        << "  ${GetOptions} $R0 \"/ACTIVE\" $R1\n"
        << "  ${IfNot} ${Errors}\n"
        << "    StrCpy $MakeActiveNow 1\n"
        << "  ${EndIf}\n"
        << "  StrCpy $R9 \"" << name << "\"\n";
    // Code page 0 is the ANSI code page, and flag 8 makes the conversion fail, returning 0, on a
    // byte that code page cannot hold. $R8 is fixed at 0, so only $R7 decides. In the 64-bit
    // branch, flag 0x400 forbids best-fit characters and $R8 receives whether a default character
    // was used. $R7 is preset to 1 so that the UTF-8 code page passes.
    if (x86)
        out << "  System::Call 'kernel32::MultiByteToWideChar(i 0, i 8, t R9, i -1, p 0, i 0) i .R7'\n"
            << "  StrCpy $R8 0\n";
    else
        // The UTF-8 code page (65001) writes every name, and takes neither flag nor default character.
        out << "  System::Call 'kernel32::GetACP() i .R6'\n"
            << "  StrCpy $R8 0\n"
            << "  StrCpy $R7 1\n"
            << "  ${If} $R6 != 65001\n"
            << "    System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w R9, i -1, p 0, i 0, p 0, *i 0 R8) i .R7'\n"
            << "  ${EndIf}\n";
    // The name is refused when the conversion failed ($R7 is 0) or had to substitute a character
    // ($R8 is not 0).
    out << "  ${If} $R7 == 0\n"
        << "  ${OrIf} $R8 != 0\n";
    WriteRefusal(out, "    ", "This computer's code page cannot write the name $\\\"" + name +
                                   "$\\\", so the screen saver could not find its files. Setup ends.");
    // ReadEntry runs here, after $EntryName is set. A state of 2 means the key belongs to some
    // other program, and the setup ends.
    out << "  ${EndIf}\n\n"
        << "  Call ReadEntry\n"
        << "  ${If} $EntryState == 2\n";
    WriteRefusal(out, "    ", "Another program is installed under the name $\\\"" + name +
                                   "$\\\" (its entry in the list of installed programs). Setup ends; "
                                   "the screen saver needs a name of its own.");
    out << "  ${EndIf}\n";
    // The other registry view is checked only after this view's entry has passed.
    WriteOtherViewCheck(out, spec, key, name);
    out << "  ; An earlier install of another package under this name (another saver packed with the same\n"
        << "  ; name, or one whose setup wrote no identity) is replaced only when the user says so.\n"
        << "  ${If} $EntryState == 1\n"
        << "  ${AndIf} $EarlierPackage != \"${KV_PACKAGE}\"\n"
        << "    ReadRegStr $R0 HKLM \"" << key << "\" \"Publisher\"\n"
        << "    MessageBox MB_ICONQUESTION|MB_YESNO|MB_DEFBUTTON2 \"Another screen saver named $\\\"" << name
        << "$\\\" is installed (in $EarlierDir, published by $\\\"$R0$\\\"). Replace it with this one?\" "
           "/SD IDNO IDYES replaceEarlier\n"
        << "    SetErrorLevel 2\n"
        << "    Quit\n"
        << "    replaceEarlier:\n"
        << "  ${EndIf}\n"
        << "  ; A saver program of this name that the earlier install did not put there: another\n"
        << "  ; program's is never replaced; a saver of this kind is, after a question.\n"
        << "  ${If} ${FileExists} \"$SaverPath\"\n"
        << "    ReadRegStr $R0 HKLM \"" << key << "\" \"DisplayIcon\"\n"
        << "    ${If} $EntryState != 1\n"
        << "    ${OrIf} $R0 != $SaverPath\n"
        << "      StrCpy $R9 \"$SaverPath\"\n"
        << "      Call IsSaverProgram\n"
        << "      ${If} $R8 != 1\n";
    // IsSaverProgram takes the file in $R9 and answers in $R8. Anything but 1 refuses the run
    // outright, with no question asked.
    WriteRefusal(out, "        ", "$SaverPath belongs to another program. Setup ends; the screen saver "
                                       "needs a name of its own.");
    // The jump label lets the Yes answer skip the Quit. The question is asked only when the saver
    // file exists and is not the one the earlier entry's DisplayIcon names.
    out << "      ${EndIf}\n"
        << "      MessageBox MB_ICONQUESTION|MB_YESNO|MB_DEFBUTTON2 \"Another screen saver named $\\\"" << name
        << "$\\\" is installed ($SaverPath). Replace it?\" /SD IDYES IDYES replace\n"
        << "      SetErrorLevel 2\n"
        << "      Quit\n"
        << "      replace:\n"
        << "    ${EndIf}\n"
        << "  ${EndIf}\n"
        << "  ; No /D: the earlier install's folder.\n"
        << "  StrCpy $R0 \"" << (x86 ? "$PROGRAMFILES" : "$PROGRAMFILES64") << "\\" << name << "\"\n"
        << "  ${If} $EntryState == 1\n"
        << "  ${AndIf} $INSTDIR == $R0\n"
        << "    StrCpy $INSTDIR $EarlierDir\n"
        << "  ${EndIf}\n"
        << "FunctionEnd\n\n";
}

// The install folder: $R0 = why it cannot be used, or empty.
void WriteFolderCheck(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    // Writes CheckInstallFolder, which leaves its reason in $R0 (empty when the folder can be
    // used), and DirectoryLeave, which shows that reason and keeps the user on the folder page.
    // The same check runs again in the section, which is how silent installs get it.
    const bool x86 = spec.Arch == SetupArch::X86;
    // The folder may take whatever the longest tail leaves. For example, if kLongestPath were 259
    // and the tail 18, the folder could hold at most 241.
    const size_t longestFolder = kLongestPath - LongestTail(spec);
    out << "Function CheckInstallFolder\n"
        << "  StrCpy $R0 \"\"\n";
    // In the ANSI setup $R1 is the folder's length in characters, which are single bytes there. A
    // character the code page lacks arrives as ?, so finding a ? means the folder cannot be
    // written.
    if (x86) {
        // The ANSI setup gets a folder the code page cannot write with ? in its place.
        out << "  StrLen $R1 \"$INSTDIR\"\n"
            << "  StrCpy $R8 \"$INSTDIR\"\n"
            << "  StrCpy $R9 \"?\"\n"
            << "  Call HoldsChar\n"
            << "  ${If} $R7 == 1\n";
    } else {
        // The saver and the uninstaller read the folder in the ANSI code page, in bytes.
        out << "  System::Call 'kernel32::GetACP() i .R6'\n"
            << "  StrCpy $R8 0\n"
            << "  StrCpy $R9 \"$INSTDIR\"\n"
            << "  ${If} $R6 == 65001\n"
            << "    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R9, i -1, p 0, i 0, p 0, p 0) i .R7'\n"
            << "  ${Else}\n"
            << "    System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w R9, i -1, p 0, i 0, p 0, *i 0 R8) i .R7'\n"
            << "  ${EndIf}\n"
            << "  IntOp $R1 $R7 - 1\n"
            << "  ${If} $R7 == 0\n"
            << "  ${OrIf} $R8 != 0\n";
    }
    // The checks run in order (code page, length, %, inside Program Files, foreign files), and
    // each returns at the first failure. In the 64-bit branch $R7 counts the terminating zero, so
    // $R1 = $R7 - 1: a 19-byte folder returns 20. GetFullPathName must give back the folder
    // unchanged, which rules out . and .. parts. The refusal then goes by $R4, which starts at 0
    // and only IsInside can change.
    out << "    StrCpy $R0 \"This computer's code page cannot write the folder $INSTDIR, so the screen saver "
           "could not find its files. Please choose another folder.\"\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  ${If} $R1 > " << longestFolder << "\n"
        << "    StrCpy $R0 \"The folder $INSTDIR is too long: the screen saver's paths hold at most "
        << kLongestPath << " characters. Please choose a folder of at most " << longestFolder << ".\"\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  StrCpy $R8 \"$INSTDIR\"\n"
        << "  StrCpy $R9 \"%\"\n"
        << "  Call HoldsChar\n"
        << "  ${If} $R7 == 1\n"
        << "    StrCpy $R0 \"The folder name may not hold the character %.\"\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  ; Only inside Program Files can no standard user change what this setup writes (the\n"
        << "  ; uninstaller runs with administrator rights from there), plant a junction in its way, or\n"
        << "  ; move the folder aside; a folder elsewhere inherits its parent's rights, which on C:\\ let\n"
        << "  ; any user modify it. The folder as given, with no . or .. in it: its full path is itself.\n"
        << "  System::Call 'kernel32::GetFullPathName(t \"$INSTDIR\", i ${NSIS_MAX_STRLEN}, t .R2, p 0) i .R3'\n"
        << "  StrCpy $R4 0\n"
        << "  ${If} $R3 > 0\n"
        << "  ${AndIf} $R2 == $INSTDIR\n"
        << "    StrCpy $R6 \"$PROGRAMFILES\\\"\n"
        << "    Call IsInside\n"
        << "    StrCpy $R6 \"$PROGRAMFILES64\\\"\n"
        << "    Call IsInside\n"
        << "  ${EndIf}\n"
        << "  ${If} $R4 != 1\n"
        << "    StrCpy $R0 \"The folder $INSTDIR is not inside $PROGRAMFILES: other users could change the "
           "screen saver's files there, which its uninstaller, run as administrator, would then use. Please "
           "choose a folder inside $PROGRAMFILES.\"\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  ; What this setup would write there may be replaced only in the earlier install's folder.\n"
        << "  ${If} $EarlierDir == \"\"\n"
        << "  ${OrIf} $EarlierDir != \"$INSTDIR\"\n"
        << "    ${If} ${FileExists} \"$INSTDIR\\INSTALL.LOG\"\n"
        << "      StrCpy $R0 \"The folder $INSTDIR already holds another installation (its INSTALL.LOG). "
           "Please choose another folder.\"\n"
        << "    ${ElseIf} ${FileExists} \"$INSTDIR\\uninstall.exe\"\n"
        << "      StrCpy $R0 \"The folder $INSTDIR holds the uninstaller of another program. Please choose "
           "another folder.\"\n"
        << "    ${ElseIf} ${FileExists} \"$INSTDIR\\$ShowFileName\"\n"
        << "    ${OrIf} ${FileExists} \"$INSTDIR\\juk*.*\"\n"
        << "      StrCpy $R0 \"The folder $INSTDIR holds files of another program (" << name
        << ".dat or songs juk*). Please choose another folder.\"\n"
        << "    ${EndIf}\n"
        << "  ${EndIf}\n"
        << "FunctionEnd\n\n"
        << "Function DirectoryLeave\n"
        << "  Call CheckInstallFolder\n"
        << "  ${If} $R0 != \"\"\n"
        << "    MessageBox MB_ICONEXCLAMATION|MB_OK \"$R0\"\n"
        << "    Abort\n"
        << "  ${EndIf}\n"
        << "FunctionEnd\n\n";
}

// The files this run replaces or removes must not be in use (the saver running, its preview in the
// display control panel, its settings dialog): found before anything is removed, so that a
// cancelled setup leaves the earlier install whole. Exit code 3 when cancelled or silent.
void WriteInUseCheck(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    // WaitUntilWritable takes its file in $R9. Every file this run may replace is checked before
    // anything is written: the saver program, each new file in $INSTDIR, and in the earlier folder
    // its uninstaller, log and show file.
    out << "Function CheckFilesInUse\n"
        << "  StrCpy $R9 \"$SaverPath\"\n"
        << "  Call WaitUntilWritable\n";
    // `name` is already escaped, while song names are Windows-1252 and go through Text here.
    std::vector<std::string> installed = {name + ".dat", "uninstall.exe", "INSTALL.LOG"};
    for (const SetupScriptSpec::Song& song : spec.Songs)
        installed.push_back(Text(song.Installed));
    for (const std::string& file : installed)
        out << "  StrCpy $R9 \"$INSTDIR\\" << file << "\"\n"
            << "  Call WaitUntilWritable\n";
    // $EarlierDir is empty unless ReadEntry found this saver's own earlier install (state 1).
    out << "  ${If} $EarlierDir != \"\"\n";
    for (const char* file : {"uninstall.exe", "INSTALL.LOG"})
        out << "    StrCpy $R9 \"$EarlierDir\\" << file << "\"\n"
            << "    Call WaitUntilWritable\n";
    out << "    StrCpy $R9 \"$EarlierDir\\" << name << ".dat\"\n"
        << "    Call WaitUntilWritable\n"
        << "  ${EndIf}\n"
        << "FunctionEnd\n\n";
}

// The songs of this install, for RemoveEarlierInstall (which leaves them in the same folder).
void WriteRemoveEarlier(std::ostringstream& out, const SetupScriptSpec& spec)
{
    // IsNewSong returns at the first installed name equal to $R3, leaving $R5 at 1. With no songs,
    // or no match, $R5 ends at 0. The comparison is NSIS ==, which ignores case.
    out << "; $R3 a file name: $R5 = 1 for a song of this install.\n"
        << "Function IsNewSong\n"
        << "  StrCpy $R5 1\n";
    for (const SetupScriptSpec::Song& song : spec.Songs)
        out << "  ${If} $R3 == \"" << Text(song.Installed) << "\"\n"
            << "    Return\n"
            << "  ${EndIf}\n";
    out << "  StrCpy $R5 0\n"
        << "FunctionEnd\n\n";
}

// MakeActive and OpenSettings act only when ForShellUser leaves $R0 at 1. Otherwise LeftToTheUser
// records what was not done. OpenSettings shows that text itself, clearing $Unfinished first so
// that only its own note is shown.
void WriteSettingsFunctions(std::ostringstream& out, const SetupScriptSpec& spec)
{
    out << "; The platform's screen saver: the short path, as the display control panel stores it.\n"
        << "Function MakeActive\n"
        << "  Call ForShellUser\n"
        << "  ${If} $R0 != 1\n"
        << "    Call LeftToTheUser\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  GetFullPathName /SHORT $R0 \"$SaverPath\"\n"
        << "  ${If} $R0 == \"\"\n"
        << "    StrCpy $R0 \"$SaverPath\"\n"
        << "  ${EndIf}\n"
        << "  WriteRegStr HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\" \"$R0\"\n"
        << "  ; SPI_SETSCREENSAVEACTIVE, saved and announced\n"
        << "  System::Call 'user32::SystemParametersInfo(i 17, i 1, p 0, i 3)'\n";
    // Only the 32-bit setup can run on Windows that is not NT. There the saver is also named in
    // system.ini's [boot] section, with the same short path.
    if (spec.Arch == SetupArch::X86)
        out << "  ${IfNot} ${IsNT}\n"
            << "    WriteINIStr \"$WINDIR\\system.ini\" \"boot\" \"SCRNSAVE.EXE\" \"$R0\"\n"
            << "  ${EndIf}\n";
    out << "FunctionEnd\n\n"
        << "; The settings dialog without an owner, as the shell's Configure starts it.\n"
        << "Function OpenSettings\n"
        << "  Call ForShellUser\n"
        << "  ${If} $R0 != 1\n"
        << "    StrCpy $Unfinished \"\"\n"
        << "    Call LeftToTheUser\n"
        << "    MessageBox MB_ICONINFORMATION|MB_OK \"$Unfinished\" /SD IDOK\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  Exec '\"$SaverPath\"'\n"
        << "FunctionEnd\n\n";
}

// The names this install writes into its folder.
std::vector<std::string> FolderFiles(const SetupScriptSpec& spec, const std::string& name)
{
    // Both the placing loop in the section and .onInstFailed go through this one list, so the
    // files put in place and the staged files deleted on failure are the same. The saver program
    // is handled separately because it lives in the system folder.
    std::vector<std::string> files = {name + ".dat"};
    for (const SetupScriptSpec::Song& song : spec.Songs)
        files.push_back(Text(song.Installed));
    files.push_back("uninstall.exe");
    files.push_back("INSTALL.LOG");
    return files;
}

// A failure while this run writes its files (under their staged names) or its uninstall entry
// removes what it wrote and gives the earlier install's entry back: the earlier install, whose
// files are not touched before then, keeps working, and no log is left that would make later
// setups refuse the folder.
void WriteFailureCleanup(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    // $Wrote runs 0 (nothing written yet), then 1 (staged files and the entry being written), then
    // 2 (files being put in place). Only state 1 is undone here. Before it there is nothing to
    // remove, and after it the staged names no longer exist.
    const std::string key = kUninstallEntryPrefix + name;
    out << "Function .onInstFailed\n"
        << "  ${If} $Wrote != 1\n"
        << "    Return\n"
        << "  ${EndIf}\n";
    for (const std::string& file : FolderFiles(spec, name))
        out << "  Delete \"$INSTDIR\\" << file << kStaged << "\"\n";
    // For an earlier install of this saver, the entry values this run overwrote that point at
    // files are written back, and its PackageIdentity is removed again if it had none. A first
    // install's key is deleted whole. RMDir without /r removes the folder only if it is left
    // empty.
    out << "  Delete \"$SaverPath" << kStaged << "\"\n"
        << "  ${If} $EntryState == 1\n"
        << "    WriteRegStr HKLM \"" << key << "\" \"UninstallString\" \"$\\\"$EarlierDir\\uninstall.exe$\\\"\"\n"
        << "    WriteRegStr HKLM \"" << key << "\" \"InstallLocation\" \"$EarlierDir\"\n"
        << "    WriteRegStr HKLM \"" << key << "\" \"DisplayIcon\" \"$EarlierIcon\"\n"
        << "    ${If} $EarlierPackage == \"\"\n"
        << "      DeleteRegValue HKLM \"" << key << "\" \"PackageIdentity\"\n"
        << "    ${Else}\n"
        << "      WriteRegStr HKLM \"" << key << "\" \"PackageIdentity\" \"$EarlierPackage\"\n"
        << "    ${EndIf}\n"
        << "  ${Else}\n"
        << "    DeleteRegKey HKLM \"" << key << "\"\n"
        << "  ${EndIf}\n"
        << "  SetOutPath \"$TEMP\"  ; the install folder is the current one since SetOutPath\n"
        << "  RMDir \"$INSTDIR\"\n"
        << "FunctionEnd\n\n";
}

// The section repeats ReadEntry and CheckInstallFolder because a silent install skips the folder
// page and $INSTDIR may have changed since .onInit. Both checks run before anything is written.
void WriteSection(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    const std::string key = std::string(kUninstallEntryPrefix) + name;
    out << "Section \"Install\"\n"
        << "  Call ReadEntry\n"
        << "  Call CheckInstallFolder\n"
        << "  ${If} $R0 != \"\"\n";
    // The message is the variable $R0 itself, which holds CheckInstallFolder's reason.
    WriteRefusal(out, "    ", "$R0");
    // The in-use check comes before $Wrote is set to 1, so cancelling there leaves nothing for
    // .onInstFailed to undo. The error flag is cleared once, so the ${If} ${Errors} after the last
    // File covers every File before it.
    out << "  ${EndIf}\n"
        << "  Call CheckFilesInUse\n"
        << "  StrCpy $Unfinished \"\"\n"
        << "  StrCpy $PlaceFailed 0\n"
        << "  ; The new files first, under staged names beside the ones they replace.\n"
        << "  StrCpy $Wrote 1\n"
        << "  ClearErrors\n"
        << "  SetOverwrite on\n"
        << "  SetOutPath \"$INSTDIR\"\n"
        << "  File \"/oname=" << name << ".dat" << kStaged << "\" \"" << NsisEscaped(spec.ShowFile) << "\"\n";
    for (const SetupScriptSpec::Song& song : spec.Songs)
        out << "  File \"/oname=" << Text(song.Installed) << kStaged << "\" \"" << NsisEscaped(song.File) << "\"\n";
    // The saver program is staged in the system folder beside the file it replaces. That is why
    // LongestTail only has to cover the install folder.
    out << "  File \"/oname=uninstall.exe" << kStaged << "\" \"" << NsisEscaped(spec.UninstallerFile) << "\"\n"
        << "  File \"/oname=$SaverPath" << kStaged << "\" \"" << NsisEscaped(spec.SaverFile) << "\"\n"
        << "  ${If} ${Errors}\n"
        << "    MessageBox MB_ICONSTOP|MB_OK \"Setup could not write the screen saver's files.\" /SD IDOK\n"
        << "    SetErrorLevel 1\n"
        << "    Abort\n"
        << "  ${EndIf}\n"
        << "  ; The install log: ANSI code page, CR LF, the saver program first (the uninstaller\n"
        << "  ; takes the saver's name from that line).\n"
        << "  FileOpen $0 \"$INSTDIR\\INSTALL.LOG" << kStaged << "\" w\n"
        << "  FileWrite $0 \"$SaverPath$\\r$\\n\"\n"
        << "  FileWrite $0 \"$INSTDIR\\" << name << ".dat$\\r$\\n\"\n";
    // Songs are logged by their installed names, in the order they are listed in the spec.
    for (const SetupScriptSpec::Song& song : spec.Songs)
        out << "  FileWrite $0 \"$INSTDIR\\" << Text(song.Installed) << "$\\r$\\n\"\n";
    // The entry is written only after the log is closed. Any failure in the log or the entry shows
    // up in the single error test below and aborts while $Wrote is still 1.
    out << "  FileWrite $0 \"$INSTDIR\\uninstall.exe$\\r$\\n\"\n"
        << "  FileClose $0\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"DisplayName\" \"" << name << " Screen Saver\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"UninstallString\" \"$\\\"$INSTDIR\\uninstall.exe$\\\"\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"InstallLocation\" \"$INSTDIR\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"DisplayIcon\" \"$SaverPath\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"Publisher\" \"" << Text(spec.Publisher) << "\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"PackageIdentity\" \"${KV_PACKAGE}\"\n"
        << "  WriteRegDWORD HKLM \"" << key << "\" \"VersionMajor\" " << spec.VersionMajor << "\n"
        << "  WriteRegDWORD HKLM \"" << key << "\" \"VersionMinor\" " << spec.VersionMinor << "\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"DisplayVersion\" \"" << spec.VersionMajor << "."
        << spec.VersionMinor << "\"\n"
        << "  WriteRegDWORD HKLM \"" << key << "\" \"NoModify\" 1\n"
        << "  WriteRegDWORD HKLM \"" << key << "\" \"NoRepair\" 1\n"
        << "  ${If} ${Errors}\n"
        << "    MessageBox MB_ICONSTOP|MB_OK \"Setup could not write the install log or the uninstall entry.\" /SD IDOK\n"
        << "    SetErrorLevel 1\n"
        << "    Abort\n"
        << "  ${EndIf}\n"
        << "  ; Everything is written: the files go in place, then the earlier install's leftovers.\n"
        << "  StrCpy $Wrote 2\n";
    // PutInPlace takes the final path in $R8. Each file in the folder is placed first, the saver
    // program last.
    for (const std::string& file : FolderFiles(spec, name))
        out << "  StrCpy $R8 \"$INSTDIR\\" << file << "\"\n"
            << "  Call PutInPlace\n";
    // RemoveEarlierInstall runs only once every new file is in place. EstimatedSize adds the
    // saver's size, truncated to KiB, to the folder size from ${GetSize}: a 300000-byte saver adds
    // 292.
    out << "  StrCpy $R8 \"$SaverPath\"\n"
        << "  Call PutInPlace\n"
        << "  Call RemoveEarlierInstall\n"
        << "  ; EstimatedSize, in KiB: the install folder and the saver program.\n"
        << "  ${GetSize} \"$INSTDIR\" \"/S=0K /G=0\" $1 $2 $3\n"
        << "  FileOpen $4 \"$SaverPath\" r\n"
        << "  FileSeek $4 0 END $5\n"
        << "  FileClose $4\n"
        << "  IntOp $5 $5 / 1024\n"
        << "  IntOp $1 $1 + $5\n"
        << "  WriteRegDWORD HKLM \"" << key << "\" \"EstimatedSize\" $1\n"
        << "  ${If} $MakeActiveNow == 1\n"
        << "    Call MakeActive\n"
        << "  ${EndIf}\n"
        << "  ; What could not be done is said, never hidden: 1 when a file could not be put in place,\n"
        << "  ; 4 when a leftover of the earlier install (a song the saver would play) could not be removed\n"
        << "  ; or what /ACTIVE asks was left to the user.\n"
        << "  ${If} $Unfinished != \"\"\n"
        << "    MessageBox MB_ICONEXCLAMATION|MB_OK \"The screen saver is installed, but:$Unfinished\" /SD IDOK\n"
        << "    ${If} $PlaceFailed == 1\n"
        << "      SetErrorLevel 1\n"
        << "    ${Else}\n"
        << "      SetErrorLevel 4\n"
        << "    ${EndIf}\n"
        << "  ${EndIf}\n"
        << "SectionEnd\n";
}

}  // namespace

// Escapes UTF-8 text for the inside of an NSIS string. A $ becomes ${KV_DOLLAR}, or $KvDollar when
// a backslash follows it. The characters ", CR, LF and tab become $\", $\r, $\n and $\t.
// Everything else, backslashes included, passes unchanged. For example, C:\a$b" becomes
// C:\a${KV_DOLLAR}b$\".
std::string NsisEscaped(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '$': out += i + 1 < utf8.size() && utf8[i + 1] == '\\' ? "$KvDollar" : "${KV_DOLLAR}"; break;
        case '"': out += "$\\\""; break;
        case '\r': out += "$\\r"; break;
        case '\n': out += "$\\n"; break;
        case '\t': out += "$\\t"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The name is escaped once here and passed on in that form. Every Write function adds to the same
// stream in script order.
std::string BuildSetupScript(const SetupScriptSpec& spec)
{
    const std::string name = Text(spec.Name);
    std::ostringstream out;
    // The byte order mark marks the script as UTF-8, matching the -INPUTCHARSET UTF8 that the
    // header says makensis is run with.
    out << "\xEF\xBB\xBF";
    WriteHeader(out, spec, name);
    WriteReadEntry(out, kUninstallEntryPrefix + name, name);
    WriteInit(out, spec, name);
    WriteFolderCheck(out, spec, name);
    WriteInUseCheck(out, spec, name);
    WriteRemoveEarlier(out, spec);
    WriteSettingsFunctions(out, spec);
    WriteFailureCleanup(out, spec, name);
    WriteSection(out, spec, name);
    return out.str();
}
