#!/usr/bin/env bash
# Runs the built program as a user would, without a display: the refused systems show their
# window, have it captured and end with status 1; an accepted system shows the welcome page, has
# it captured and ends by itself; a copy of the program with a broken replacement file beside it
# still starts on its built-in data. Home, registry, trace, single-instance channel and
# screenshots all live in a temporary folder.
# Usage: program_test.sh <path of QRV_Velnari>
set -u
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the program with a fresh user folder under $work/<name>; a program that does not end by
# itself is stopped after a minute and reported.
run() {
  local name=$1 version=$2
  shift 2
  local base="$work/$name"
  mkdir -p "$base/home" "$base/run"
  chmod 700 "$base/run"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    HOME="$base/home" XDG_CONFIG_HOME="$base/home/.config" XDG_STATE_HOME="$base/home/.state" \
    XDG_RUNTIME_DIR="$base/run" VELNARI_REGISTRY_DIR="$base/registry" \
    VELNARI_SCREENSHOT_DIR="$base/shots" VELNARI_WINDOWS_VERSION="$version" \
    timeout 60 "$@" >"$base/out" 2>"$base/err"
  rc=$?
  [ "$rc" -eq 124 ] && fail "$name: did not end by itself"
}

# A PNG file of some size: its signature and more than a blank picture's bytes.
is_picture() {
  [ -f "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] \
    && [ "$(stat -c %s "$1")" -gt 2000 ]
}

# The run <name> ended with status <status>, said it wrote the screenshot <file> with the line
# "<what>: screenshot written to <path>", wrote it, and captured nothing of <other>.
expect_capture() {
  local name=$1 status=$2 what=$3 file=$4 other=$5
  base="$work/$name"
  [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, expected $status: $(cat "$base/err")"
  grep -qxF "$what: screenshot written to $base/shots/$file" "$base/out" \
    || fail "$name: capture not reported: $(cat "$base/out")"
  is_picture "$base/shots/$file" || fail "$name: no picture in $file"
  [ -e "$base/shots/$other" ] && fail "$name: $other was captured too"
}

for release in 95 95osr2 nt4; do
  run "$release" "$release" "$exe"
  expect_capture "$release" 1 "Window shown without a display" TFormSupport.png welcome.png
  grep -q "Welcome page" "$base/out" && fail "$release: the welcome page was reported"
  grep -qxF "Erreur : Système d'exploitation non supporté" "$base/err" || fail "$release: no title"
  case $release in
    nt4) text="Erreur : Cette application n'est pas gérée sous Windows NT4 !" ;;
    *) text="Erreur : Cette application n'est pas gérée sous Windows 95 !" ;;
  esac
  grep -qxF "$text" "$base/err" || fail "$release: message missing: $(cat "$base/err")"
  grep -q '<' "$base/err" && fail "$release: HTML left in the message"
done

# An accepted system in test mode, the trace in a file.
run 98se 98se env VELNARI_TRACE="$work/trace.log" "$exe" -T
expect_capture 98se 0 "Welcome page" welcome.png TFormSupport.png
grep -qF "Tracer Activé" "$work/trace.log" || fail "98se: trace file lacks the activation"
grep -qF "Test Mode = True" "$work/trace.log" || fail "98se: trace file lacks the test mode"
ls "$base/home/Desktop/"*.desktop >/dev/null 2>&1 || fail "98se: no desktop link was made"

# A copy of the program finds its replacement file next to itself; a broken one is passed over
# and the built-in data serve.
mkdir -p "$work/copy"
cp "$exe" "$work/copy/QRV_Velnari"
printf 'garbage\0' >"$work/copy/QRV_Velnari.sib"
run xp xp "$work/copy/QRV_Velnari"
expect_capture xp 0 "Welcome page" welcome.png TFormSupport.png

[ "$failures" -eq 0 ] && echo "all program checks passed"
exit $((failures > 0))
