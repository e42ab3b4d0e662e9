#!/usr/bin/env bash
# Writes the values an installation leaves in the hives: the installation language, folder, main
# program and update counts in the user's hive, and the client's App Paths entry in the machine
# hive (only where the machine hive is writable). The installation holds the build as it was
# built, so no update is recorded as applied.
# Usage: register-install.sh <build folder> <installation folder>
set -euo pipefail
build_dir=$(cd "$1" && pwd)
install_folder="$(cd "$2" && pwd)/"
reg="$build_dir/tools/reg/nemrix-reg"
client="${install_folder}nemrix"

"$reg" add 'HKCU\Software\Zephlor' /v InstallLang /t REG_SZ /d "${NEMRIX_INSTALL_LANG:-1042}" /f >/dev/null
"$reg" add 'HKCU\Software\Zephlor\Update' /v InstallFolder /t REG_SZ /d "$install_folder" /f >/dev/null
"$reg" add 'HKCU\Software\Zephlor\Update' /v ExeMain /t REG_SZ /d "nemrix" /f >/dev/null
for count in CurrentCount MustCount; do
    "$reg" add 'HKCU\Software\Zephlor\Update' /v "$count" /t REG_DWORD /d 0 /f >/dev/null
done
if "$reg" add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\nemrix_Zephlor' /ve /t REG_SZ /d "$client" /f >/dev/null 2>&1; then
    echo "Registered the client's App Paths entry in the machine hive."
else
    echo "The machine hive is not writable here; the service agent will not find the client."
fi
