; The Windows installer: the programs in a folder of their own, for the user who installs
; (no administrator rights asked: %LOCALAPPDATA%\Programs\bezierview) or, as an
; administrator's choice, for every user (Program Files\bezierview); a Start-menu entry, an
; optional desktop shortcut, and an uninstaller that Windows lists under its installed
; programs and that takes away all the install made. Made by package.sh with makensis,
; which passes VERSION, PROGRAMS (the folder of the programs, the README and the licence),
; ICON (the program's icon), HOMEPAGE (the project's) and OUTFILE. /S installs silently
; (per user), /AllUsers for every user, /D=FOLDER elsewhere.
Unicode true
; A 64-bit installer, as the programs are (and as wine64 alone runs it).
Target amd64-unicode
Name "bezierview ${VERSION}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma

!define UNINSTALLKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\bezierview"
!define SETTINGSKEY "Software\bezierview"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "bezierview"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGSKEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGSKEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_USE_PROGRAMFILES64
!include "MultiUser.nsh"
!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\beziervieww.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run bezierview"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${PROGRAMS}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "bezierview"
VIAddVersionKey "CompanyName" "The bezierview authors"
VIAddVersionKey "FileDescription" "bezierview ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The bezierview authors (MIT License)"

; The install mode sets its own default folder: a folder given with /D= is kept over it.
Function .onInit
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  StrCmp $0 "" +2
  StrCpy $INSTDIR $0
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "bezierview" programsection
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\bezierview.exe"
  File "${PROGRAMS}\beziervieww.exe"
  File "${PROGRAMS}\bezierplot.exe"
  File "${PROGRAMS}\README.txt"
  File "${PROGRAMS}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\bezierview"
  CreateShortcut "$SMPROGRAMS\bezierview\bezierview.lnk" "$INSTDIR\beziervieww.exe" "" \
      "$INSTDIR\beziervieww.exe" 0
  CreateShortcut "$SMPROGRAMS\bezierview\Uninstall bezierview.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr SHCTX "${SETTINGSKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${SETTINGSKEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALLKEY}" "DisplayName" "bezierview"
  WriteRegStr SHCTX "${UNINSTALLKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALLKEY}" "Publisher" "The bezierview authors"
  WriteRegStr SHCTX "${UNINSTALLKEY}" "DisplayIcon" '"$INSTDIR\beziervieww.exe",0'
  WriteRegStr SHCTX "${UNINSTALLKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALLKEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALLKEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALLKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALLKEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALLKEY}" "NoRepair" 1
  SectionGetSize ${programsection} $0
  WriteRegDWORD SHCTX "${UNINSTALLKEY}" "EstimatedSize" $0
SectionEnd

Section /o "Desktop shortcut" desktopsection
  CreateShortcut "$DESKTOP\bezierview.lnk" "$INSTDIR\beziervieww.exe" "" "$INSTDIR\beziervieww.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${programsection} "The viewer, its console twin and bezierplot, with a Start-menu entry."
  !insertmacro MUI_DESCRIPTION_TEXT ${desktopsection} "A shortcut to the viewer on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Only what the install made: the named files (never the folder's other contents, which
; are the user's), then the folders if they are left empty.
Section "Uninstall"
  Delete "$INSTDIR\bezierview.exe"
  Delete "$INSTDIR\beziervieww.exe"
  Delete "$INSTDIR\bezierplot.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\bezierview\bezierview.lnk"
  Delete "$SMPROGRAMS\bezierview\Uninstall bezierview.lnk"
  RMDir "$SMPROGRAMS\bezierview"
  Delete "$DESKTOP\bezierview.lnk"
  DeleteRegKey SHCTX "${UNINSTALLKEY}"
  DeleteRegKey SHCTX "${SETTINGSKEY}"
SectionEnd
