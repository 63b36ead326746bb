; The Windows installer (Inno Setup 6). The VST3 goes where every host looks for it, the
; system-wide Common Files\VST3 folder; the Standalone goes to Program Files with a Start menu
; entry. Built by the Windows workflow:
;
;   ISCC /DAppVersion=1.0.0 /DArtefactsDir=<build>\Grundvik_artefacts\Release /DOutputDir=dist Grundvik.iss
;
; Every file comes from the build's artefacts folder, the licence from the repository. The file
; starts with a UTF-8 byte order mark, which is how the compiler knows to read it as UTF-8.

#ifndef AppVersion
  #error Pass the version: /DAppVersion=x.y.z
#endif
#ifndef ArtefactsDir
  #error Pass the build's artefacts folder: /DArtefactsDir=<build>\Grundvik_artefacts\Release
#endif
#ifndef OutputDir
  #define OutputDir "."
#endif

[Setup]
; Never change the AppId: it is how a new version finds and replaces the installed one.
AppId={{9DA8FAB0-BE8B-41CE-863F-F37C0B1AC321}
AppName=Grundvik
AppVersion={#AppVersion}
AppVerName=Grundvik {#AppVersion}
AppPublisher=Orvenhal
AppPublisherURL=https://orvenhal.com
AppSupportURL=https://orvenhal.com
AppCopyright=Copyright (C) 2026 Orvenhal
VersionInfoVersion={#AppVersion}
DefaultDirName={autopf}\Orvenhal\Grundvik
DisableProgramGroupPage=yes
DisableDirPage=auto
; A 64-bit plug-in for 64-bit hosts: {commoncf64} and {autopf} are the 64-bit folders.
ArchitecturesAllowed=x64
ArchitecturesInstallIn64BitMode=x64
MinVersion=10.0
PrivilegesRequired=admin
LicenseFile=..\..\LICENSE
OutputDir={#OutputDir}
OutputBaseFilename=Grundvik-{#AppVersion}-windows-x64-setup
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
UninstallDisplayName=Grundvik {#AppVersion}
UninstallDisplayIcon={app}\Grundvik.exe

[Languages]
Name: "es"; MessagesFile: "compiler:Languages\Spanish.isl"
Name: "en"; MessagesFile: "compiler:Default.isl"

[Types]
Name: "full"; Description: "Completa"
Name: "custom"; Description: "Personalizada"; Flags: iscustom

[Components]
Name: "vst3"; Description: "VST3 (Common Files\VST3)"; Types: full custom
Name: "standalone"; Description: "Grundvik (aplicación)"; Types: full custom

[Files]
Source: "{#ArtefactsDir}\VST3\Grundvik.vst3\*"; DestDir: "{commoncf64}\VST3\Grundvik.vst3"; Components: vst3; Flags: ignoreversion recursesubdirs createallsubdirs
Source: "{#ArtefactsDir}\Standalone\Grundvik.exe"; DestDir: "{app}"; Components: standalone; Flags: ignoreversion
Source: "..\..\LICENSE"; DestDir: "{app}"; DestName: "LICENSE.txt"; Flags: ignoreversion

[Icons]
Name: "{autoprograms}\Grundvik"; Filename: "{app}\Grundvik.exe"; Components: standalone
