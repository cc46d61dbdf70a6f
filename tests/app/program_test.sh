#!/usr/bin/env bash
# Runs the built program as a user would: the refused systems, a normal start in test mode with
# the trace in a file, and a copy of the program with a broken replacement file beside it.
# Usage: program_test.sh <path of QRV_Velnari>
set -u
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for release in 95 95osr2 nt4; do
  VELNARI_WINDOWS_VERSION=$release "$exe" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "$release: exit status $rc, expected 1"
  [ -s "$work/out" ] && fail "$release: wrote to standard output"
  grep -qF "Erreur : Système d'exploitation non supporté" "$work/err" || fail "$release: no title"
  case $release in
    nt4) text="Erreur : Cette application n'est pas gérée sous Windows NT4 !" ;;
    *) text="Erreur : Cette application n'est pas gérée sous Windows 95 !" ;;
  esac
  grep -qxF "$text" "$work/err" || fail "$release: message missing: $(cat "$work/err")"
  grep -q '<' "$work/err" && fail "$release: HTML left in the message"
done

VELNARI_WINDOWS_VERSION=98se VELNARI_TRACE="$work/trace.log" "$exe" -T >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "98se -T: exit status $rc: $(cat "$work/err")"
grep -qxF "Velnari - Assistant de configuration" "$work/out" || fail "98se: no product name"
grep -qF "mode flags: Mode98SE" "$work/out" || fail "98se: flags: $(cat "$work/out")"
grep -qxF "Test mode: on" "$work/out" || fail "98se: test mode not reported"
grep -qF "Trace log: on, written to $work/trace.log" "$work/out" || fail "98se: trace target"
grep -qF "Tracer Activé" "$work/trace.log" || fail "98se: trace file lacks the activation"
grep -qF "Test Mode = True" "$work/trace.log" || fail "98se: trace file lacks the test mode"

# A copy of the program finds its replacement file next to itself.
cp "$exe" "$work/QRV_Velnari"
printf 'garbage\0' >"$work/QRV_Velnari.sib"
VELNARI_WINDOWS_VERSION=xp "$work/QRV_Velnari" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "copy: exit status $rc"
grep -qF "Language data: built-in (replacement file $work/QRV_Velnari.sib rejected" "$work/out" \
  || fail "copy: rejection not reported: $(cat "$work/out")"
grep -qxF "Test mode: off" "$work/out" || fail "copy: test mode reported on"
grep -qF "Trace log: off" "$work/out" || fail "copy: trace reported on"
grep -qF "mode flags: ModeNT ModeXP" "$work/out" || fail "copy: flags: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "all program checks passed"
exit $((failures > 0))
