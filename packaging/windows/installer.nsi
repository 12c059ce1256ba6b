; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of training and exam, made by NSIS on Debian
; (tools/build-windows.sh installer): the programs with the DLLs and Qt's
; plugins beside them (staged in STAGE by the script), the Start menu's
; entries, .key files opened by training, the sample test, the licence, an
; uninstaller and its entry among the installed programs. For every user
; of the computer, so it asks for an administrator.
;   makensis -DVERSION=1.0.0 -DSTAGE=folder -DUNINSTALL_LIST=list.nsh -DOUTPUT=setup.exe installer.nsi
; A 64-bit installer for the 64-bit programs (it runs where they run).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "LogicLib.nsh"
!include "MUI2.nsh"

!define PRODUCT "training-exam"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define KEY_CLASS "TrainingExam.Key"

Name "Тренировка и Экзамен ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Программы"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"

  ; The Start menu: the programs by the names a student and a teacher know.
  CreateDirectory "$SMPROGRAMS\Тренировка и Экзамен"
  CreateShortcut "$SMPROGRAMS\Тренировка и Экзамен\Тренировка.lnk" "$INSTDIR\training.exe" "" "$INSTDIR\training.exe" 0
  CreateShortcut "$SMPROGRAMS\Тренировка и Экзамен\Экзамен.lnk" "$INSTDIR\exam.exe" "" "$INSTDIR\exam.exe" 0
  IfFileExists "$INSTDIR\teacher.exe" 0 +2
    CreateShortcut "$SMPROGRAMS\Тренировка и Экзамен\Учитель.lnk" "$INSTDIR\teacher.exe" "" "$INSTDIR\teacher.exe" 0
  CreateShortcut "$SMPROGRAMS\Тренировка и Экзамен\Удалить.lnk" "$INSTDIR\uninstall.exe"

  ; A test's key opens in training, started in the key's folder.
  ; .key may be another program's already (Keynote's presentations are
  ; .key files too): its class is kept, for the uninstaller to give back.
  ReadRegStr $0 HKLM "Software\Classes\.key" ""
  ${If} $0 != "${KEY_CLASS}"
    WriteRegStr HKLM "Software\${PRODUCT}" "PreviousKeyClass" $0
  ${EndIf}
  WriteRegStr HKLM "Software\Classes\.key" "" "${KEY_CLASS}"
  WriteRegStr HKLM "Software\Classes\${KEY_CLASS}" "" "Тест (ключ ответов)"
  WriteRegStr HKLM "Software\Classes\${KEY_CLASS}\DefaultIcon" "" "$INSTDIR\training.exe,0"
  WriteRegStr HKLM "Software\Classes\${KEY_CLASS}\shell\open\command" "" '"$INSTDIR\training.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Тренировка и Экзамен"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "training-exam"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: the journals and settings the
; programs wrote (in %LOCALAPPDATA%, %APPDATA%, %PROGRAMDATA%) stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Тренировка и Экзамен\*.lnk"
  RMDir "$SMPROGRAMS\Тренировка и Экзамен"
  ; .key back to the program it was, if it is still training's; its other
  ; entries (other programs' "open with") stay.
  ReadRegStr $0 HKLM "Software\Classes\.key" ""
  ReadRegStr $1 HKLM "Software\${PRODUCT}" "PreviousKeyClass"
  ${If} $0 == "${KEY_CLASS}"
    ${If} $1 != ""
      WriteRegStr HKLM "Software\Classes\.key" "" $1
    ${Else}
      DeleteRegValue HKLM "Software\Classes\.key" ""
      DeleteRegKey /ifempty HKLM "Software\Classes\.key"
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\${KEY_CLASS}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${PRODUCT}"
  ; What the installer put there, each file by its name (the list made with
  ; the stage), never the whole folder nor all its programs: it may have
  ; been chosen as one that holds other files, and a teacher may have kept a
  ; test of their own among the examples.
  !include /CHARSET=UTF8 "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
