#!/usr/bin/env bash
# The A4-landscape previews of the built program as a user opens them: the
# program on a private X server of 1024x768 under a window manager
# (openbox), the first company's 入出力処理 menu, and there 月別収支内訳書,
# 確定申告用貸借対照表 and 確定申告用損益計算書, each 表示(R): the preview
# must open, its event loop go idle (it must use next to no processor time
# while it is shown) and close again, by Escape and by the window manager's
# close (Alt+F4).
#
# Each step waits on what it caused (a window appearing or going), never for
# a fixed time, with short limits, so that a hang fails the run quickly.
#
#   previews_under_window_manager.sh PROGRAM_DIR
#
# PROGRAM_DIR holds the program "ralvek" and the shipped "Kaikei.mdb". Exit
# 77 (skipped), with the reason, when the X server, the window manager or
# xdotool is missing or cannot start. RALVEK_JOURNEY_DISPLAY=N runs on the
# display :N (else a free one is picked); logs of a failed run are left in
# the work folder it names.
set -uo pipefail

SKIP=77
program_dir=$(cd "${1:?usage: $0 PROGRAM_DIR}" && pwd)

skip() {
  echo "SKIPPED: $*"
  exit $SKIP
}

for c in Xvfb xdotool openbox xprop sqlite3; do
  command -v $c >/dev/null || skip "$c is not installed (packages xvfb, xdotool, openbox, x11-utils, sqlite3)"
done

work=$(mktemp -d /tmp/ralvek-previews.XXXXXX)
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pids=()
rc=1
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  [ $rc -eq 0 ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT

fail() {
  echo "FAILED: $*"
  echo "--- logs: $work"
  tail -n 20 "$work/program.log" "$work/openbox.log" 2>/dev/null
  exit 1
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

# ---- X server and window manager
display=""
for try in 1 2 3 4 5 6 7 8; do
  if [ -n "${RALVEK_JOURNEY_DISPLAY:-}" ]; then
    n=$RALVEK_JOURNEY_DISPLAY
  else
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X$n-lock" ] && continue
  fi
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  if wait_for 10 xdotool getmouselocation; then
    display=":$n"
    pids+=($xvfb)
    break
  fi
  kill $xvfb 2>/dev/null
  [ -n "${RALVEK_JOURNEY_DISPLAY:-}" ] && break
done
[ -n "$display" ] || skip "the X server did not start"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || skip "the window manager did not start"

# The shipped database in the data folder, its first company (the household
# book, a sole proprietor) with this year as its fiscal period, as the
# company screen sets it: the input/output menu refuses a company without one.
data="$XDG_DATA_HOME/Kestrov/Kaikei"
mkdir -p "$data"
cp "$program_dir/Kaikei.mdb" "$data/Kaikei.mdb" || fail "the shipped database cannot be copied"
y=$(date +%Y)
sqlite3 "$data/Kaikei.mdb" "UPDATE T_COMP_MAIN SET KISYU = '$y/01/01', KIMATU = '$y/12/31', KISYUM = '$y/01',
  PKISYU = '${y}年01月01日', PKIMATU = '${y}年12月31日' WHERE CID = '01'" || fail "the company cannot be set up"

export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
(cd "$work" && exec "$program_dir/ralvek") >"$work/program.log" 2>&1 &
program=$!
pids+=($program)

window_of() { xdotool search --onlyvisible --name "$1" | head -n1; }
# Waits for the visible window named $1 and gives it the keyboard.
focus_window() {
  local win
  wait_for 20 sh -c '[ -n "$(xdotool search --onlyvisible --name "$1")" ]' _ "$1" || fail "no window '$1'"
  win=$(window_of "$1")
  wait_for 20 sh -c '[ "$(xdotool getactivewindow)" = "$1" ] || { xdotool windowactivate "$1"; false; }' _ "$win" ||
    fail "the window '$1' did not take the keyboard"
}
gone() { [ -z "$(xdotool search --onlyvisible --name "$1")" ]; }
keys() { xdotool key --delay 60 "$@"; }
# The program's processor time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }

# The menu's button that has the focus: the menu opens on its first one and
# gives it back to the button of the screen that closed.
at=0
# Opens the screen at Tab position $2 of the 入出力処理 menu (named $1), its
# preview by 表示(R), checks that the preview settles, and closes it by the
# keys $3 (Escape, or the window manager's Alt+F4), then the screen.
preview_of() {
  local screen=$1 position=$2 close=$3 i before after
  focus_window "入出力処理"
  for ((i = at; i < position; i++)); do keys Tab; done
  at=$position
  keys space
  focus_window "$screen"
  keys r
  focus_window "印刷プレビュー"
  echo "$screen: $(xdotool getactivewindow getwindowname)"
  # Idle: a preview that shows and hides its scroll bar without end keeps a
  # processor busy; a settled one uses next to nothing in a second.
  sleep 0.5
  before=$(cpu_ticks)
  sleep 1
  after=$(cpu_ticks)
  [ $((after - before)) -le 20 ] || fail "the preview of $screen is busy: $((after - before)) ticks in a second"
  echo "$screen: preview open and idle ($((after - before)) ticks in a second)"
  keys "$close"
  wait_for 10 gone "印刷プレビュー" || fail "the preview of $screen did not close on $close"
  focus_window "$screen"
  keys x
  wait_for 10 gone "$screen" || fail "$screen did not close"
  echo "$screen: closed by $close"
}

focus_window "メインメニュー"
keys Tab Tab Tab space  # from the company list past 新規登録 and 初期設定 to 入出力処理
preview_of "月別収支内訳書" 7 Escape
preview_of "確定申告用貸借対照表" 8 alt+F4
preview_of "確定申告用損益計算書" 9 Escape

# The program ends as a user ends it, so its exit (and the backup) runs.
focus_window "入出力処理"
keys x
focus_window "メインメニュー"
kill -0 $program 2>/dev/null || fail "the program ended on its own"
rc=0
echo "PASSED"
