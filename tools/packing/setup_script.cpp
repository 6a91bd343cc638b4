#include "setup_script.h"

#include <algorithm>
#include <sstream>

#include "limits_and_keys.h"
#include "setup_inputs.h"

namespace {

// Paths the saver and the uninstaller hold have at most this many characters.
constexpr size_t kLongestPath = kPathSize - 1;

// The uninstall entry's key path up to the saver's name.
const std::string kUninstallEntryPrefix = std::string(kUninstallKey) + "\\";

// Windows-1252 text as the inside of an NSIS string.
std::string Text(const std::string& ansi)
{
    return NsisEscaped(Windows1252ToUtf8(ansi));
}

// The longest part that the install folder is extended by: "\<name>.dat", "\uninstall.exe", ...
size_t LongestTail(const SetupScriptSpec& spec)
{
    size_t longest = std::max(sizeof("\\uninstall.exe"), sizeof("\\INSTALL.LOG")) - 1;
    longest = std::max(longest, 1 + spec.Name.size() + 4);
    for (const SetupScriptSpec::Song& song : spec.Songs)
        longest = std::max(longest, 1 + song.Installed.size());
    return longest;
}

void WriteHeader(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    const bool x86 = spec.Arch == SetupArch::X86;
    out << "; The setup program of the screen saver \"" << name << "\", written by kvpack.\n"
        << "; makensis -NOCONFIG -INPUTCHARSET UTF8 builds it from the folder of this script.\n"
        << "!define KV_DOLLAR \"$$\"\n"
        << (x86 ? "Unicode false\nTarget x86-ansi\n" : "Unicode true\nTarget amd64-unicode\n");
    switch (spec.Compression) {
    case SetupCompression::Lzma: out << "SetCompressor /SOLID lzma\n"; break;
    case SetupCompression::Zlib: out << "SetCompressor /SOLID zlib\n"; break;
    case SetupCompression::None: out << "SetCompress off\n"; break;
    }
    out << "RequestExecutionLevel admin\n"
        << "Name \"" << name << "\"\n"
        << "Caption \"" << name << " Setup\"\n"
        << "OutFile \"" << NsisEscaped(spec.OutFile) << "\"\n"
        << "InstallDir \"" << (x86 ? "$PROGRAMFILES" : "$PROGRAMFILES64") << "\\" << name << "\"\n"
        << "InstallDirRegKey HKLM \"" << kUninstallEntryPrefix << name << "\" \"InstallLocation\"\n"
        << "ShowInstDetails show\n\n"
        << "!include MUI2.nsh\n!include LogicLib.nsh\n!include FileFunc.nsh\n"
        << (x86 ? "!include x64.nsh\n!include WinVer.nsh\n" : "") << "\n"
        << "Var SaverPath      ; the saver program, where the platform lists screen savers\n"
        << "Var MakeActiveNow  ; 1 when /ACTIVE was given\n\n"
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

// .onInit: where the saver program goes, the /ACTIVE switch, and a name that the machine's ANSI
// code page cannot write (the saver and the uninstaller work with ANSI paths) refused.
void WriteInit(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    const bool x86 = spec.Arch == SetupArch::X86;
    out << "Function .onInit\n";
    if (x86)
        out << "  ${If} ${RunningX64}\n"
            << "    StrCpy $SaverPath \"$WINDIR\\SysWOW64\\" << name << ".scr\"\n"
            << "  ${Else}\n"
            << "    StrCpy $SaverPath \"$SYSDIR\\" << name << ".scr\"\n"
            << "  ${EndIf}\n";
    else
        out << "  StrCpy $SaverPath \"$SYSDIR\\" << name << ".scr\"\n";
    out << "  StrCpy $MakeActiveNow 0\n"
        << "  ${GetParameters} $R0\n"
        << "  ClearErrors\n"
        << "  ${GetOptions} $R0 \"/ACTIVE\" $R1\n"
        << "  ${IfNot} ${Errors}\n"
        << "    StrCpy $MakeActiveNow 1\n"
        << "  ${EndIf}\n"
        << "  StrCpy $R9 \"" << name << "\"\n";
    if (x86)
        out << "  System::Call 'kernel32::MultiByteToWideChar(i 0, i 8, t R9, i -1, p 0, i 0) i .R7'\n"
            << "  StrCpy $R8 0\n";
    else
        out << "  System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w R9, i -1, p 0, i 0, p 0, *i 0 R8) i .R7'\n";
    out << "  ${If} $R7 == 0\n"
        << "  ${OrIf} $R8 != 0\n"
        << "    MessageBox MB_ICONSTOP|MB_OK \"This computer's code page cannot write the name $\\\"" << name
        << "$\\\", so the screen saver could not find its files. Setup ends.\" /SD IDOK\n"
        << "    SetErrorLevel 2\n"
        << "    Quit\n"
        << "  ${EndIf}\n"
        << "FunctionEnd\n\n";
}

// $R8 text, $R9 one character: $R7 = 1 when the text holds it.
void WriteHoldsChar(std::ostringstream& out)
{
    out << "Function HoldsChar\n"
        << "  StrCpy $R7 0\n"
        << "  StrCpy $R6 0\n"
        << "  ${Do}\n"
        << "    StrCpy $R5 $R8 1 $R6\n"
        << "    ${If} $R5 == \"\"\n"
        << "      ${Break}\n"
        << "    ${EndIf}\n"
        << "    ${If} $R5 == $R9\n"
        << "      StrCpy $R7 1\n"
        << "      ${Break}\n"
        << "    ${EndIf}\n"
        << "    IntOp $R6 $R6 + 1\n"
        << "  ${Loop}\n"
        << "FunctionEnd\n\n";
}

// The install folder: $R0 = why it cannot be used, or empty.
void WriteFolderCheck(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    const size_t longestFolder = kLongestPath - LongestTail(spec);
    out << "Function CheckInstallFolder\n"
        << "  StrCpy $R0 \"\"\n"
        << "  StrLen $R1 \"$INSTDIR\"\n"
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
        << "  ${If} ${FileExists} \"$INSTDIR\\INSTALL.LOG\"\n"
        << "    ReadRegStr $R1 HKLM \"" << kUninstallEntryPrefix << name << "\" \"InstallLocation\"\n"
        << "    ${If} $R1 != \"$INSTDIR\"\n"
        << "      StrCpy $R0 \"The folder $INSTDIR already holds another installation (its INSTALL.LOG). "
           "Please choose another folder.\"\n"
        << "      Return\n"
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

// An earlier install of this saver goes first, the way its uninstaller would remove its files:
// every file its log lists, the log, its uninstaller, and its folder when that is then empty.
void WriteRemoveEarlier(std::ostringstream& out, const std::string& name)
{
    out << "Function RemoveEarlierInstall\n"
        << "  ReadRegStr $R0 HKLM \"" << kUninstallEntryPrefix << name << "\" \"InstallLocation\"\n"
        << "  ${If} $R0 == \"\"\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  ClearErrors\n"
        << "  FileOpen $R1 \"$R0\\INSTALL.LOG\" r\n"
        << "  ${If} ${Errors}\n"
        << "    Return\n"
        << "  ${EndIf}\n"
        << "  ${Do}\n"
        << "    ClearErrors\n"
        << "    FileRead $R1 $R2\n"
        << "    ${If} ${Errors}\n"
        << "      ${Break}\n"
        << "    ${EndIf}\n"
        << "    ${Do}\n"
        << "      StrCpy $R3 $R2 1 -1\n"
        << "      ${If} $R3 == \"$\\r\"\n"
        << "      ${OrIf} $R3 == \"$\\n\"\n"
        << "        StrCpy $R2 $R2 -1\n"
        << "      ${Else}\n"
        << "        ${Break}\n"
        << "      ${EndIf}\n"
        << "    ${Loop}\n"
        << "    ; Delete takes wildcards; a log line never holds one, and one that does is skipped.\n"
        << "    StrCpy $R8 $R2\n"
        << "    StrCpy $R9 \"*\"\n"
        << "    Call HoldsChar\n"
        << "    StrCpy $R4 $R7\n"
        << "    StrCpy $R9 \"?\"\n"
        << "    Call HoldsChar\n"
        << "    ${If} $R2 != \"\"\n"
        << "    ${AndIf} $R4 == 0\n"
        << "    ${AndIf} $R7 == 0\n"
        << "      Delete \"$R2\"\n"
        << "    ${EndIf}\n"
        << "  ${Loop}\n"
        << "  FileClose $R1\n"
        << "  Delete \"$R0\\INSTALL.LOG\"\n"
        << "  Delete \"$R0\\uninstall.exe\"\n"
        << "  RMDir \"$R0\"\n"
        << "FunctionEnd\n\n";
}

void WriteSettingsFunctions(std::ostringstream& out, const SetupScriptSpec& spec)
{
    out << "; The platform's screen saver: the short path, as the display control panel stores it.\n"
        << "Function MakeActive\n"
        << "  GetFullPathName /SHORT $R0 \"$SaverPath\"\n"
        << "  ${If} $R0 == \"\"\n"
        << "    StrCpy $R0 \"$SaverPath\"\n"
        << "  ${EndIf}\n"
        << "  WriteRegStr HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\" \"$R0\"\n"
        << "  ; SPI_SETSCREENSAVEACTIVE, saved and announced\n"
        << "  System::Call 'user32::SystemParametersInfo(i 17, i 1, p 0, i 3)'\n";
    if (spec.Arch == SetupArch::X86)
        out << "  ${IfNot} ${IsNT}\n"
            << "    WriteINIStr \"$WINDIR\\system.ini\" \"boot\" \"SCRNSAVE.EXE\" \"$R0\"\n"
            << "  ${EndIf}\n";
    out << "FunctionEnd\n\n"
        << "; The settings dialog without an owner, as the shell's Configure starts it.\n"
        << "Function OpenSettings\n"
        << "  Exec '\"$SaverPath\"'\n"
        << "FunctionEnd\n\n";
}

void WriteSection(std::ostringstream& out, const SetupScriptSpec& spec, const std::string& name)
{
    const std::string key = std::string(kUninstallEntryPrefix) + name;
    out << "Section \"Install\"\n"
        << "  Call CheckInstallFolder\n"
        << "  ${If} $R0 != \"\"\n"
        << "    MessageBox MB_ICONSTOP|MB_OK \"$R0\" /SD IDOK\n"
        << "    SetErrorLevel 2\n"
        << "    Abort\n"
        << "  ${EndIf}\n"
        << "  Call RemoveEarlierInstall\n"
        << "  SetOverwrite on\n"
        << "  SetOutPath \"$INSTDIR\"\n"
        << "  File \"/oname=" << name << ".dat\" \"" << NsisEscaped(spec.ShowFile) << "\"\n";
    for (const SetupScriptSpec::Song& song : spec.Songs)
        out << "  File \"/oname=" << Text(song.Installed) << "\" \"" << NsisEscaped(song.File) << "\"\n";
    out << "  File \"/oname=uninstall.exe\" \"" << NsisEscaped(spec.UninstallerFile) << "\"\n"
        << "  File \"/oname=$SaverPath\" \"" << NsisEscaped(spec.SaverFile) << "\"\n"
        << "  ; The install log: ANSI code page, CR LF, the saver program first (the uninstaller\n"
        << "  ; takes the saver's name from that line).\n"
        << "  ClearErrors\n"
        << "  FileOpen $0 \"$INSTDIR\\INSTALL.LOG\" w\n"
        << "  FileWrite $0 \"$SaverPath$\\r$\\n\"\n"
        << "  FileWrite $0 \"$INSTDIR\\" << name << ".dat$\\r$\\n\"\n";
    for (const SetupScriptSpec::Song& song : spec.Songs)
        out << "  FileWrite $0 \"$INSTDIR\\" << Text(song.Installed) << "$\\r$\\n\"\n";
    out << "  FileWrite $0 \"$INSTDIR\\uninstall.exe$\\r$\\n\"\n"
        << "  FileClose $0\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"DisplayName\" \"" << name << " Screen Saver\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"UninstallString\" \"$\\\"$INSTDIR\\uninstall.exe$\\\"\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"InstallLocation\" \"$INSTDIR\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"DisplayIcon\" \"$SaverPath\"\n"
        << "  WriteRegStr HKLM \"" << key << "\" \"Publisher\" \"" << Text(spec.Publisher) << "\"\n"
        << "  WriteRegDWORD HKLM \"" << key << "\" \"VersionMajor\" " << spec.VersionMajor << "\n"
        << "  WriteRegDWORD HKLM \"" << key << "\" \"VersionMinor\" " << spec.VersionMinor << "\n"
        << "  ${If} ${Errors}\n"
        << "    MessageBox MB_ICONSTOP|MB_OK \"Setup could not write the install log or the uninstall entry.\" /SD IDOK\n"
        << "    SetErrorLevel 2\n"
        << "    Abort\n"
        << "  ${EndIf}\n"
        << "  ${If} $MakeActiveNow == 1\n"
        << "    Call MakeActive\n"
        << "  ${EndIf}\n"
        << "SectionEnd\n";
}

}  // namespace

std::string NsisEscaped(const std::string& utf8)
{
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '$': out += "${KV_DOLLAR}"; break;
        case '"': out += "$\\\""; break;
        case '\r': out += "$\\r"; break;
        case '\n': out += "$\\n"; break;
        case '\t': out += "$\\t"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string BuildSetupScript(const SetupScriptSpec& spec)
{
    const std::string name = Text(spec.Name);
    std::ostringstream out;
    out << "\xEF\xBB\xBF";
    WriteHeader(out, spec, name);
    WriteInit(out, spec, name);
    WriteHoldsChar(out);
    WriteFolderCheck(out, spec, name);
    WriteRemoveEarlier(out, name);
    WriteSettingsFunctions(out, spec);
    WriteSection(out, spec, name);
    return out.str();
}
