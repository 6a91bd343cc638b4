; The setup program's fixed variables and functions. kvpack writes the !defines KV_INTERNAL_NAME
; (what the saver's version resource calls it), KV_STAGED (what new files are written under until
; they go in place) and the name-bearing parts of the script around this text.

Var SaverPath      ; the saver program, where the platform lists screen savers
Var MakeActiveNow  ; 1 when /ACTIVE was given
Var KvDollar       ; a $ of a text where a \ follows it
Var EntryState     ; the uninstall entry of this name: 0 none, 1 an earlier install, 2 other software's
Var EarlierDir     ; the earlier install's folder (EntryState 1)
Var EarlierIcon    ; the earlier entry's DisplayIcon (EntryState 1)
Var EarlierPackage ; the earlier entry's PackageIdentity (EntryState 1)
Var Wrote          ; 1 once this run has begun to write: a failure then removes what it wrote
Var Unfinished     ; what an install that otherwise succeeded could not do, said at its end
Var PlaceFailed    ; 1 when a written file could not be put in place
; Texts with the name, for LogicLib's tests: a text written into a macro's arguments would be
; read once more there, and a name such as $${NSISDIR} would then turn into a define.
Var ShowFileName   ; <name>.dat
Var EntryName      ; the uninstall entry's DisplayName

; $R9 a program: $R8 = 1 when its version resource names it a build of this saver (InternalName).
Function IsSaverProgram
  StrCpy $R8 0
  System::Call 'version::GetFileVersionInfoSize(t R9, *i 0) i .R7'
  ${If} $R7 <= 0
    Return
  ${EndIf}
  System::Alloc $R7
  Pop $R6
  System::Call 'version::GetFileVersionInfo(t R9, i 0, i R7, p R6) i .R5'
  ${If} $R5 != 0
    System::Call 'version::VerQueryValue(p R6, t "\StringFileInfo\040904E4\InternalName", *p .R4, *i .R3) i .R5'
    ${If} $R5 != 0
    ${AndIf} $R4 != 0
      System::Call 'kernel32::lstrcpyn(t .R3, p R4, i 16) p'
      ${If} $R3 == "${KV_INTERNAL_NAME}"
        StrCpy $R8 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  System::Free $R6
FunctionEnd

; $R8 text, $R9 one character: $R7 = 1 when the text holds it.
Function HoldsChar
  StrCpy $R7 0
  StrCpy $R6 0
  ${Do}
    StrCpy $R5 $R8 1 $R6
    ${If} $R5 == ""
      ${Break}
    ${EndIf}
    ${If} $R5 == $R9
      StrCpy $R7 1
      ${Break}
    ${EndIf}
    IntOp $R6 $R6 + 1
  ${Loop}
FunctionEnd

; $R2 a path, $R6 a folder ending in \: $R4 = 1 when the path lies inside it.
Function IsInside
  StrLen $R7 $R6
  StrCpy $R8 $R2 $R7
  StrCpy $R9 $R2 "" $R7
  ${If} $R8 == $R6
  ${AndIf} $R9 != ""
    StrCpy $R4 1
  ${EndIf}
FunctionEnd

; $R9 a file: returns when it is missing or can be written.
Function WaitUntilWritable
  ${IfNot} ${FileExists} "$R9"
    Return
  ${EndIf}
  retry:
  ClearErrors
  FileOpen $R8 "$R9" a
  ${IfNot} ${Errors}
    FileClose $R8
    Return
  ${EndIf}
  MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "$R9 is in use: close the screen saver (also its preview in the display settings and its settings dialog) and choose Retry. Cancel leaves everything as it is." /SD IDCANCEL IDRETRY retry
  SetErrorLevel 3
  Quit
FunctionEnd

; $R2 a line of the earlier log, $R0 its folder: $R4 = 1 for a name this setup installs.
Function IsInstalledName
  StrCpy $R4 1
  ${If} $R2 == $SaverPath
  ${OrIf} $R2 == "$R0\$ShowFileName"
  ${OrIf} $R2 == "$R0\uninstall.exe"
    Return
  ${EndIf}
  ; $R0\juk, five digits, .wav, .mp3 or .mid
  StrCpy $R4 0
  StrLen $0 "$R0\juk"
  StrCpy $1 $R2 $0
  StrCpy $2 $R2 "" $0
  StrLen $3 $2
  ${If} $1 != "$R0\juk"
  ${OrIf} $3 != 9
    Return
  ${EndIf}
  StrCpy $1 $2 "" 5
  ${If} $1 != ".wav"
  ${AndIf} $1 != ".mp3"
  ${AndIf} $1 != ".mid"
    Return
  ${EndIf}
  StrCpy $3 0
  ${Do}
    StrCpy $R9 $2 1 $3
    StrCpy $R8 "0123456789"
    Call HoldsChar
    ${If} $R7 == 0
      Return
    ${EndIf}
    IntOp $3 $3 + 1
  ${LoopUntil} $3 == 5
  StrCpy $R4 1
FunctionEnd

; $R2 a leftover of the earlier install: deleted; one that stays is named at the end.
Function DeleteLeftover
  Delete "$R2"
  ${If} ${FileExists} "$R2"
    StrCpy $Unfinished "$Unfinished$\r$\n$R2"
  ${EndIf}
FunctionEnd

; What is left of an earlier install once the new one is in place. In another folder: of what its
; log lists, only the names this setup itself installs (<name>.dat, juk00001.wav ... and
; uninstall.exe in its folder), since an earlier setup may have put its folder where any user could
; edit the log; then the log, its uninstaller, and its folder when that is then empty. In the same
; folder: the songs this install no longer has (IsNewSong). A leftover that cannot be deleted is
; named at the end (a stale song would be played).
Function RemoveEarlierInstall
  StrCpy $R0 $EarlierDir
  ${If} $R0 == ""
    Return
  ${EndIf}
  ${If} $R0 == $INSTDIR
    ; The same folder: its files are this install's now, but for songs it no longer has.
    FindFirst $R1 $R3 "$R0\juk*.*"
    ${DoWhile} $R3 != ""
      StrCpy $R2 "$R0\$R3"
      Call IsInstalledName
      Call IsNewSong
      ${If} $R4 == 1
      ${AndIf} $R5 == 0
        Call DeleteLeftover
      ${EndIf}
      FindNext $R1 $R3
    ${Loop}
    FindClose $R1
    Return
  ${EndIf}
  ClearErrors
  FileOpen $R1 "$R0\INSTALL.LOG" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $R1 $R2
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${Do}
        StrCpy $R3 $R2 1 -1
        ${If} $R3 == "$\r"
        ${OrIf} $R3 == "$\n"
          StrCpy $R2 $R2 -1
        ${Else}
          ${Break}
        ${EndIf}
      ${Loop}
      Call IsInstalledName
      ; The saver program is this install's now.
      ${If} $R4 == 1
      ${AndIf} $R2 != $SaverPath
        Call DeleteLeftover
      ${EndIf}
    ${Loop}
    FileClose $R1
  ${EndIf}
  StrCpy $R2 "$R0\INSTALL.LOG"
  Call DeleteLeftover
  StrCpy $R2 "$R0\uninstall.exe"
  Call DeleteLeftover
  RMDir "$R0"
FunctionEnd

; The setup runs as an administrator, possibly another account than the one at the desktop (its
; password typed at the elevation prompt): the platform's screen saver and the saver's settings
; belong to the desktop's user, whose HKEY_CURRENT_USER another account's setup cannot reach.
; ForShellUser: $R0 = 1 when this setup runs as the user of the desktop's shell (or there is no
; shell). The actions are then left to the user, who is told so.

; $R1 a process handle: $R2 = a copy of its user's SID (System::Free it), or 0.
Function ProcessUser
  StrCpy $R2 0
  System::Call 'advapi32::OpenProcessToken(p R1, i 8, *p .R3) i .R4'
  ${If} $R4 == 0
    Return
  ${EndIf}
  System::Alloc 512
  Pop $R5
  System::Call 'advapi32::GetTokenInformation(p R3, i 1, p R5, i 512, *i .R6) i .R4'
  ${If} $R4 != 0
    System::Call '*$R5(p .R6)'
    System::Call 'advapi32::GetLengthSid(p R6) i .R7'
    System::Alloc $R7
    Pop $R2
    System::Call 'advapi32::CopySid(i R7, p R2, p R6) i .R4'
  ${EndIf}
  System::Free $R5
  System::Call 'kernel32::CloseHandle(p R3)'
FunctionEnd

Function ForShellUser
  StrCpy $R0 1
  System::Call 'user32::GetShellWindow() p .R1'
  ${If} $R1 == 0
    Return
  ${EndIf}
  StrCpy $R0 0
  System::Call 'user32::GetWindowThreadProcessId(p R1, *i .R8) i'
  ; PROCESS_QUERY_LIMITED_INFORMATION
  System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i R8) p .R1'
  ${If} $R1 == 0
    Return
  ${EndIf}
  Call ProcessUser
  System::Call 'kernel32::CloseHandle(p R1)'
  StrCpy $R9 $R2
  System::Call 'kernel32::GetCurrentProcess() p .R1'
  Call ProcessUser
  ${If} $R2 != 0
  ${AndIf} $R9 != 0
    System::Call 'advapi32::EqualSid(p R2, p R9) i .R0'
    ${If} $R0 != 0
      StrCpy $R0 1
    ${EndIf}
  ${EndIf}
  ${If} $R2 != 0
    System::Free $R2
  ${EndIf}
  ${If} $R9 != 0
    System::Free $R9
  ${EndIf}
FunctionEnd

; What is left to the user when the setup runs as another account.
Function LeftToTheUser
  StrCpy $Unfinished "$Unfinished$\r$\nSetup ran as another account than the desktop's, so it could not do this for you: choose the screen saver, and open its settings, in the display settings."
FunctionEnd

; $R8 a file written under its staged name: put in place, replacing the earlier one at once.
Function PutInPlace
  System::Call 'kernel32::MoveFileEx(t "$R8${KV_STAGED}", t R8, i 1) i .R7'
  ${If} $R7 == 0
    StrCpy $PlaceFailed 1
    StrCpy $Unfinished "$Unfinished$\r$\nSetup could not put $R8 in place."
  ${EndIf}
FunctionEnd
