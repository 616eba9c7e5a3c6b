; The Windows installer (scripts/windows-package.sh makes it):
;   makensis -DVERSION=x.y.z -DSOURCE=<the program's folder> -DICON=<lexidrift.ico>
;     -DINSTALL=<install.nsh> -DREMOVE=<remove.nsh> -DOUTFILE=<setup.exe> lexidrift.nsi
; INSTALL and REMOVE list the folder's files: the File lines of the installation and the Delete
; lines of the uninstaller, so that the uninstaller removes what it installed and nothing else.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lexidrift"

Name "Lexidrift ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Lexidrift"
InstallDirRegKey HKLM "${KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show
ShowUninstDetails show

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${SOURCE}/TERMS.txt"

Section "Lexidrift"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !include "${INSTALL}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Lexidrift"
  CreateShortcut "$SMPROGRAMS\Lexidrift\Lexidrift.lnk" "$INSTDIR\lexidrift.exe"
  CreateShortcut "$SMPROGRAMS\Lexidrift\Uninstall Lexidrift.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${KEY}" "DisplayName" "Lexidrift"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "The Lexidrift developers"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\lexidrift.exe"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Lexidrift\Lexidrift.lnk"
  Delete "$SMPROGRAMS\Lexidrift\Uninstall Lexidrift.lnk"
  RMDir "$SMPROGRAMS\Lexidrift"
  !include "${REMOVE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
