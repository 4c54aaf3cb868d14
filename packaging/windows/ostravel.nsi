; The Windows installer of Orvanto, Quelbrin and ostravel-dsn (makensis, from scripts/package):
; per machine into Program Files, Start menu entries, the manual pages as text, the programs'
; event log sources, an uninstaller that removes what it installed and nothing else. At install it looks for psqlODBC's driver and
; says where to get it when it is missing (a silent install, /S, goes on without asking).
; Defines given by scripts/package: VERSION, STAGE (the folder of the files to install, in their
; places), FILES (the generated list: the macros InstallFiles and UninstallFiles), OUTFILE.

; A 64-bit installer: the programs are 64-bit, and so is the registry view it reads and writes.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define PRODUCT "Ostravel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostravel"
!define EVENT_SOURCES "SYSTEM\CurrentControlSet\Services\EventLog\Application"
!define DRIVER "PostgreSQL Unicode(x64)"
!define DRIVER_KEY "SOFTWARE\ODBC\ODBCINST.INI\${DRIVER}"
!define DRIVER_WHERE "https://www.postgresql.org/ftp/odbc/releases/"

Name "Ostravel ${VERSION} (Orvanto and Quelbrin)"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "Ostravel ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Ostravel"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Ostravel ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Ostravel maintainers"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro EventSource NAME
    WriteRegExpandStr HKLM "${EVENT_SOURCES}\${NAME}" "EventMessageFile" \
        "$INSTDIR\ostravel-messages.dll"
    WriteRegDWORD HKLM "${EVENT_SOURCES}\${NAME}" "TypesSupported" 7
!macroend

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Ostravel"
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Orvanto.lnk" "$INSTDIR\Orvanto.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Quelbrin.lnk" "$INSTDIR\Quelbrin.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Manual.lnk" "$INSTDIR\doc\Orvanto.txt"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall Ostravel.lnk" "$INSTDIR\uninstall.exe"

    ; The programs' event log sources, their lines shown as reported (ostravel-messages.dll).
    !insertmacro EventSource Orvanto
    !insertmacro EventSource Quelbrin

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ostravel (Orvanto and Quelbrin)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Ostravel maintainers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Orvanto.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; The programs reach the server through psqlODBC's Unicode driver (64-bit).
    ReadRegStr $0 HKLM "${DRIVER_KEY}" "Driver"
    ${If} $0 == ""
        DetailPrint "The ODBC driver ${DRIVER} is not installed."
        MessageBox MB_ICONEXCLAMATION|MB_OK "The PostgreSQL ODBC driver (${DRIVER}) is not \
installed: Orvanto and Quelbrin cannot reach the server without it.$\r$\n$\r$\nInstall \
psqlODBC (the x64 installer, psqlodbc_x64.msi) from ${DRIVER_WHERE}, then write the data \
source with ostravel-dsn (see the manual in the Start menu)." /SD IDOK
    ${Else}
        DetailPrint "The ODBC driver ${DRIVER} is installed: $0"
    ${EndIf}
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}\Orvanto.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Quelbrin.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Manual.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Uninstall Ostravel.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    ; Only the files installed, then their folders if nothing else is in them: a folder chosen
    ; by hand that holds other files keeps them.
    !insertmacro UninstallFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${EVENT_SOURCES}\Orvanto"
    DeleteRegKey HKLM "${EVENT_SOURCES}\Quelbrin"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
