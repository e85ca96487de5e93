; The Windows installer: both programs in a folder of their own (Program Files\bezierview
; by default), a Start-menu entry for the viewer, and an uninstaller that Windows lists
; under its installed programs. Made by package.sh with makensis, which passes VERSION,
; PROGRAMS (the folder of bezierview.exe and bezierplot.exe), DOCS and OUTFILE.
Unicode true
; A 64-bit installer, as the programs are (and as wine64 alone runs it).
Target amd64-unicode
Name "bezierview ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\bezierview"
InstallDirRegKey HKLM "Software\bezierview" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define UNINSTALLKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\bezierview"

; Installed for every user of the machine: the Start-menu entry is the common one.
Section "bezierview"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\bezierview.exe"
  File "${PROGRAMS}\bezierplot.exe"
  File "${DOCS}\README.md"
  File "${DOCS}\LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\bezierview"
  CreateShortcut "$SMPROGRAMS\bezierview\bezierview.lnk" "$INSTDIR\bezierview.exe" "--device window"
  CreateShortcut "$SMPROGRAMS\bezierview\Uninstall bezierview.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\bezierview" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALLKEY}" "DisplayName" "bezierview"
  WriteRegStr HKLM "${UNINSTALLKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALLKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALLKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALLKEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\bezierview.exe"
  Delete "$INSTDIR\bezierplot.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\bezierview\bezierview.lnk"
  Delete "$SMPROGRAMS\bezierview\Uninstall bezierview.lnk"
  RMDir "$SMPROGRAMS\bezierview"
  DeleteRegKey HKLM "${UNINSTALLKEY}"
  DeleteRegKey HKLM "Software\bezierview"
SectionEnd
