#!/usr/bin/env bash
# The program's main job: installs what the build needs, builds, and runs the wizard QRV_Velnari
# with the arguments given to this script (for example -t for test mode). With a display it is
# the interactive wizard; without one it shows its welcome page offscreen, writes a screenshot,
# says where and ends. The exit status is the program's.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
velnari_install_deps >&2

# The build's own messages go to standard error, so that standard output is the program's.
cmake -S . -B build -G Ninja >&2
cmake --build build --target QRV_Velnari >&2
exec build/ui/QRV_Velnari "$@"
