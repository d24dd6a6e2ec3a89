; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer, made on Debian by scripts/package-windows.sh with NSIS's makensis:
;   makensis -DVERSION=3.0 -DSTAGE=DIR -DFILES=FILE -DUNFILES=FILE -DSIZE_KB=N -DICON=FILE -DOUTFILE=FILE vellora.nsi
; STAGE is the portable copy's folder; FILES and UNFILES are the lines that install and remove
; exactly its files. It installs for every user under Program Files, with a Start menu entry and
; "Open with" for .eps files, and an uninstaller that removes all of it and nothing else: each
; user's configuration (%APPDATA%\vellora) stays. /S installs or uninstalls silently; /D=DIR,
; last on the command line, installs elsewhere.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "VELLORA"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VELLORA"
!define PROGID "VELLORA.eps"
!define GS_DOWNLOADS "https://ghostscript.com/releases/gsdnld.html"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A later install goes where the earlier one went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "The VELLORA developers"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 The VELLORA developers. GPL-3.0-or-later."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is in the Start menu, and in the $\"Open with$\" menu of .eps files.$\r$\n$\r$\nIt converts with Ghostscript, which is installed apart. Its 32-bit installer gives gswin32c.exe, which >> in ${PRODUCT}'s configuration dialog finds on the local disks; with the 64-bit one, choose its gswin64c.exe there with the ... button."
!define MUI_FINISHPAGE_LINK "Ghostscript's downloads"
!define MUI_FINISHPAGE_LINK_LOCATION "${GS_DOWNLOADS}"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "${PRODUCT}"
  SetShellVarContext all
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vellora.exe" "" "$INSTDIR\vellora.exe" 0 SW_SHOWNORMAL "" \
    "EPS figures to PDF files cropped to their boxes"

  ; "Open with" for .eps files, without taking the files' default program from anyone.
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "EPS figure"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\vellora.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\vellora.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.eps\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "Software\Classes\Applications\vellora.exe" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "Software\Classes\Applications\vellora.exe\SupportedTypes" ".eps" ""
  WriteRegStr HKLM "Software\Classes\Applications\vellora.exe\shell\open\command" "" '"$INSTDIR\vellora.exe" "%1"'

  ; The entry of Windows' list of installed programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The VELLORA developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellora.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  ; Explorer reads the changed "Open with" lists again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Deletes the key when nothing is left in it: no value (a default one counts) and no sub-key.
; EnumRegValue sets the error flag only when there is no value at all.
!macro DeleteKeyIfEmpty KEY
  ClearErrors
  EnumRegValue $0 HKLM "${KEY}" 0
  ${If} ${Errors}
    EnumRegKey $1 HKLM "${KEY}" 0
    ${If} $1 == ""
      DeleteRegKey HKLM "${KEY}"
    ${EndIf}
  ${EndIf}
!macroend

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a folder of the user's own choice may hold files of his.
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "Software\Classes\Applications\vellora.exe"
  DeleteRegValue HKLM "Software\Classes\.eps\OpenWithProgids" "${PROGID}"
  !insertmacro DeleteKeyIfEmpty "Software\Classes\.eps\OpenWithProgids"
  !insertmacro DeleteKeyIfEmpty "Software\Classes\.eps"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
