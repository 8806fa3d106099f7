#!/usr/bin/env bash
# The game with no display, in a tmux pane: title, menu, briefing, count-down,
# pause, quit with Esc; then ended by signals. Each time the terminal must be
# given back as it was found. Waits on what the pane shows, never on time alone.
set -euo pipefail
game=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }

# The private servers below stand on their own, inside tmux or not.
unset TMUX
work=$(mktemp -d)
# A private tmux server for each scenario.
scenario=0
tmuxCall() { tmux -L "pigment-terminal-$$-$scenario" -f /dev/null "$@"; }
cleanup() {
  tmuxCall kill-server 2>/dev/null || true
  # A killed server can leave its socket behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/pigment-terminal-$$-"*
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane shows:" >&2
  tmuxCall capture-pane -p -t play >&2 || true
  if [ -s "$work/stderr" ]; then
    echo "--- the game's standard error:" >&2
    cat "$work/stderr" >&2
  fi
  exit 1
}

pane() { tmuxCall capture-pane -p -t play; }
paneValue() { tmuxCall display-message -p -t play "$1"; }

# waitUntil DESCRIPTION COMMAND...: polls until COMMAND succeeds (a loaded
# machine and sanitizer builds are slow, so the limit is generous).
waitUntil() {
  local what=$1
  shift
  local deadline=$((SECONDS + 90))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.05
  done
}
paneShows() { pane | grep -qF -- "$1"; }
paneLacks() { ! pane | grep -qF -- "$1"; }
fileExists() { [ -s "$1" ]; }

# launch NAME [COLUMNS ROWS]: a fresh pane (80 x 30 unless told) on a server
# of its own, whose command is the script on standard input; the game in it
# writes its pid and standard error into the work folder.
launch() {
  local name=$1 columns=${2:-80} rows=${3:-30}
  rm -f "$work"/{before,after,status,pid,stderr,resumed,stopped}
  cat >"$work/run.sh"
  tmuxCall kill-server 2>/dev/null || true
  scenario=$((scenario + 1))
  tmuxCall new-session -d -s play -x "$columns" -y "$rows" "sh $work/run.sh"
  echo "== $name"
}
# The script's line that runs the game (with gameEnvironment's assignments),
# with the redirections given.
gameEnvironment=""
playGame() { echo "sh -c 'echo \$\$ > pid; exec env -u DISPLAY -u WAYLAND_DISPLAY $gameEnvironment \"$game\" 2> stderr $*'"; }

# start NAME [STDIN [COLUMNS ROWS]]: the game run by the pane's shell, which
# records stty before and after and the game's exit status.
start() {
  local name=$1 input=${2:-} columns=${3:-80} rows=${4:-30}
  launch "$name" "$columns" "$rows" <<SCRIPT
cd "$work"
# Ctrl+C, Ctrl+Backslash and Ctrl+Z go to the whole foreground group: this shell carries on.
trap : INT QUIT TSTP
# SIGQUIT ends the game with a core dump where enabled: not here.
ulimit -c 0
stty -a > before
printf '\033[31mEARLIER OUTPUT\n'
$(playGame "$input")
echo \$? > status
stty -a > after
read line
printf 'AFTER'
echo done > resumed
exec sleep 600
SCRIPT
}

# The terminal after the game: the same termios, out of the game's screen,
# cursor shown, and echo back (what is typed appears, in light grey).
checkGivenBack() {
  waitUntil "the game's exit status" fileExists "$work/status"
  waitUntil "stty after the game" fileExists "$work/after"
  # The size is the pane's: some scenarios resize it.
  diff <(sed 's/rows [0-9]*; columns [0-9]*;//' "$work/before") \
    <(sed 's/rows [0-9]*; columns [0-9]*;//' "$work/after") >&2 || fail "stty -a differs after the game"
  [ "$(paneValue '#{alternate_on}')" = 0 ] || fail "still on the game's screen"
  [ "$(paneValue '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden"
}

# From the title through the menu and the briefing into a run.
toRun() {
  waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
  tmuxCall send-keys -t play x
  waitUntil "the menu" paneShows " 6 CHLOROPHYLL"
  tmuxCall send-keys -t play 6 x
  waitUntil "the run" paneShows "TIME 0:0"
}

# After the quit: what is typed comes out in the terminal's own colours (the
# red that was set before the game is gone, and no colour of the game's is
# set), and what the terminal showed before the game is still in its history.
checkQuitKeepsTheTerminalsOwn() {
  tmuxCall send-keys -t play "typed" Enter
  waitUntil "the shell to go on" fileExists "$work/resumed"
  local line codes
  line=$(tmuxCall capture-pane -p -e -t play | grep -F typed | head -1)
  codes=$(grep -oE $'\e\\[[0-9;]*m' <<<"${line%%typed*}" | tr -d $'\e[m' | tr ';' '\n' || true)
  ! grep -qxE '3[0-8]|9[0-7]' <<<"$codes" || fail "typed text is echoed in a colour set for it: ${line@Q}"
  tmuxCall capture-pane -p -S - -t play | grep -qF "EARLIER OUTPUT" || fail "the terminal's history is wiped"
}

# paneLine N: line N of the pane, blanks at its end cut.
paneLine() { pane | sed -n "${1}p" | sed 's/ *$//'; }
# gridLine ROW TEXT: grid row ROW of the grid centred in the pane shows TEXT,
# indented by the grid's own blanks.
gridLineIs() {
  local size rowOffset columnOffset
  size=$(paneValue '#{pane_width} #{pane_height}')
  columnOffset=$(((${size% *} - 40) / 2))
  rowOffset=$(((${size#* } - 25) / 2))
  [ "$(paneLine $(($1 + rowOffset)))" = "$(printf '%*s' "$columnOffset" '')$2" ]
}
resize() { tmuxCall resize-window -t play -x "$1" -y "$2"; }

start "a whole path through the game, quit with Esc"
waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
gridLineIs 12 "   ULTIMATE PAPER PIGMENT SEPARATION" || fail "the title is not at row 12, column 4 of the centred grid"
gridLineIs 14 "         PRESS ANY KEY TO START" || fail "the prompt is not at row 14, column 10 of the centred grid"
tmuxCall send-keys -t play x
waitUntil "the menu" paneShows "PRESS RELEVANT NUMBER."
waitUntil "the menu's last entry" paneShows " 6 CHLOROPHYLL"
tmuxCall send-keys -t play 6
waitUntil "the briefing" paneShows "YOU HAVE THE SKILL AND EQUIPMENT FOR"
tmuxCall send-keys -t play Space
waitUntil "the count-down" paneShows "READY..."
waitUntil "the run" paneShows "TIME 0:0"
tmuxCall send-keys -t play p
waitUntil "the pause" paneShows "PAUSED"
gridLineIs 24 "PAUSED" || fail "PAUSED is not on row 24"
tmuxCall send-keys -t play P
waitUntil "the end of the pause" paneLacks "PAUSED"
tmuxCall send-keys -t play Escape
checkGivenBack
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"
[ "$(paneValue '#{cursor_x},#{cursor_y}')" = "0,0" ] || fail "the cursor is not top-left"
[ -z "$(pane | tr -d ' \n')" ] || fail "the terminal is not cleared"
checkQuitKeepsTheTerminalsOwn

# 80 x 24, the most common size, is a row short: the size needed shows
# instead, the game going on unseen, until the terminal is large enough.
start "a terminal of 80 x 24, grown to 80 x 25, shrunk and grown again" "" 80 24
notice() { paneShows "The game needs a terminal of 40 x 25 characters; this one is $1."; }
waitUntil "the size needed" notice "80 x 24"
paneLacks "ULTIMATE" || fail "the title shows in a terminal too small for it"
tmuxCall send-keys -t play x 6
resize 80 25
briefing() { gridLineIs 10 "  YOU HAVE THE SKILL AND EQUIPMENT FOR"; }
waitUntil "the briefing, centred on 80 x 25" briefing
paneLacks "The game needs" || fail "the size needed still shows at 80 x 25"
tmuxCall send-keys -t play Space
waitUntil "the run" paneShows "TIME 0:0"
tmuxCall send-keys -t play p
waitUntil "the pause" paneShows "PAUSED"
gridLineIs 24 "PAUSED" || fail "PAUSED is not alone on row 24 at 80 x 25"
[[ "$(paneLine 25)" == "$(printf '%20s' '')TIME 0:"* ]] || fail "the clock line is not on row 25 at 80 x 25"
resize 30 10
# Wrapped: the whole sentence is no longer on one line.
waitUntil "the size needed at 30 x 10" paneShows "is 30 x 10."
resize 100 35
waitUntil "the pause, centred on 100 x 35" gridLineIs 24 "PAUSED"
tmuxCall send-keys -t play p
waitUntil "the end of the pause" paneLacks "PAUSED"
tmuxCall send-keys -t play Escape
checkGivenBack
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"

# tmux answers the device attributes without sixel: text, and no reply
# reaches the game as a key (the title would end). With 24-bit colour each
# character is in its entry's colour in the default palette: no palette is
# set without a graphics screen.
gameEnvironment="COLORTERM=truecolor"
start "the title in 24-bit colour"
waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
sleep 0.5
paneShows "PRESS ANY KEY TO START" || fail "the title ended with no key typed"
# The default palette's entries 1 to 14.
bands=$(printf '%s\n' '0;0;170' '0;170;0' '0;170;170' '170;0;0' '170;0;170' '170;85;0' '170;170;170' \
  '85;85;85' '85;85;255' '85;255;85' '85;255;255' '255;85;85' '255;85;255' '255;255;85')
# rowColours ROW: the 24-bit colours of the characters (not the blanks) on
# grid row ROW of the centred grid, one "R;G;B" a line.
rowColours() {
  local line=$(($1 + ($(paneValue '#{pane_height}') - 25) / 2))
  tmuxCall capture-pane -p -e -t play | sed -n "${line}p" | python3 -c '
import re, sys
colour, seen = None, set()
for part in re.split(r"(\x1b\[[0-9;:]*m)", sys.stdin.read()):
    if part.startswith("\x1b["):
        p = part[2:-1].split(";")
        i = 0
        while i < len(p):
            if p[i] in ("", "0", "39"): colour = None
            elif p[i] == "38" and p[i + 1:i + 2] == ["2"]: colour, i = ";".join(p[i + 2:i + 5]), i + 4
            elif p[i] in ("38", "48") and p[i + 1:i + 2] == ["5"]: i += 2
            elif p[i] == "48" and p[i + 1:i + 2] == ["2"]: i += 4
            i += 1
    elif part.strip() and colour: seen.add(colour)
print("\n".join(sorted(seen)))'
}
titleColours=$(rowColours 12)
[ "$(echo "$titleColours" | wc -l)" -ge 10 ] || fail "the title's letters are not in a gradient: $titleColours"
echo "$titleColours" | grep -qvxF -- "$bands" && fail "a title letter in a colour not of the palette: $titleColours"
[ "$(rowColours 25)" = "255;255;255" ] || fail "the credit line is not in entry 15's colour: $(rowColours 25)"
tmuxCall send-keys -t play x
waitUntil "the menu" paneShows " 6 CHLOROPHYLL"
tmuxCall send-keys -t play Escape
checkGivenBack
gameEnvironment=""

for signal in TERM HUP QUIT; do
  start "ended by SIG$signal on the title"
  waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
  kill -s "$signal" "$(cat "$work/pid")"
  checkGivenBack
  status=$(cat "$work/status")
  [ "$status" -gt 128 ] || fail "exit status $status after SIG$signal: the signal did not end it"
done

start "ended by Ctrl+C in a run"
toRun
tmuxCall send-keys -t play C-c
checkGivenBack
[ "$(cat "$work/status")" = 130 ] || fail "exit status $(cat "$work/status") after Ctrl+C"

start "ended by Ctrl+\\ in a run"
toRun
tmuxCall send-keys -t play 'C-\'
checkGivenBack
[ "$(cat "$work/status")" = 131 ] || fail "exit status $(cat "$work/status") after Ctrl+\\"

# From a shell with job control, as a player's, the game is a job of its own
# in the foreground: Ctrl+Z stops it, and fg brings it back.
launch "suspended with Ctrl+Z and continued with fg" <<SCRIPT
cd "$work"
set -m
stty -a > before
$(playGame)
echo \$? > stopped
read line
fg
echo \$? > status
stty -a > after
exec sleep 600
SCRIPT
waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
# The bottom line never changes: only a repaint brings it back.
bottomLine=$(pane | sed -n 27p)
[ -n "$bottomLine" ] || fail "no bottom line on the title"
tmuxCall send-keys -t play C-z
waitUntil "the game to stop" fileExists "$work/stopped"
[ "$(cat "$work/stopped")" = 148 ] || fail "the shell saw status $(cat "$work/stopped"), not a stop (148)"
[ "$(ps -o stat= -p "$(cat "$work/pid")" | cut -c1)" = T ] || fail "the game is not stopped"
alternateOff() { [ "$(paneValue '#{alternate_on}')" = 0 ]; }
alternateOn() { [ "$(paneValue '#{alternate_on}')" = 1 ]; }
alternateOff || fail "the terminal was not given back"
stty -a -F "$(paneValue '#{pane_tty}')" >"$work/stopped-stty"
diff "$work/before" "$work/stopped-stty" >&2 || fail "stty -a differs while the game is stopped"
[ "$(paneValue '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden while the game is stopped"
tmuxCall send-keys -t play Enter
waitUntil "the game's screen again" alternateOn
waitUntil "the title again" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
bottomLineBack() { [ "$(pane | sed -n 27p)" = "$bottomLine" ]; }
waitUntil "the bottom line again" bottomLineBack
tmuxCall send-keys -t play x
waitUntil "the menu" paneShows " 6 CHLOROPHYLL"
tmuxCall send-keys -t play Escape
checkGivenBack
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"

# The game as its terminal's own command (xterm -e, a tmux window's command):
# its process group is orphaned and the system will not stop it, so Ctrl+Z
# leaves it playing with the terminal its own.
start "Ctrl+Z where the game cannot be stopped"
waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
tmuxCall send-keys -t play C-z
# A short look: the game stays on its screen, running, with its keys.
sleep 0.3
[ "$(ps -o stat= -p "$(cat "$work/pid")" | cut -c1)" != T ] || fail "the game is stopped"
alternateOn || fail "the game's screen is gone after Ctrl+Z"
[ "$(paneValue '#{cursor_flag}')" = 0 ] || fail "the cursor shows after Ctrl+Z"
tmuxCall send-keys -t play x
waitUntil "the menu after Ctrl+Z" paneShows " 6 CHLOROPHYLL"
tmuxCall send-keys -t play Escape
checkGivenBack
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"
checkQuitKeepsTheTerminalsOwn

start "standard input not a terminal" "< /dev/null"
waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
tmuxCall send-keys -t play x
# Nothing reads the key: the title stays. A short look, then the signal ends it.
sleep 0.5
paneShows "ULTIMATE PAPER PIGMENT SEPARATION" || fail "the title went away with no keyboard"
kill -s TERM "$(cat "$work/pid")"
checkGivenBack

# Keys could be read, but nothing can be shown: the game says why and ends.
start "standard output not a terminal" "> out"
checkGivenBack
[ "$(cat "$work/status")" = 1 ] || fail "exit status $(cat "$work/status"), not 1"
[ ! -s "$work/out" ] || fail "the game wrote to its standard output: $(head -c 200 "$work/out")"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "not one line on standard error"
grep -q "^pigment-separation: no window could be opened (SDL: .*), and standard output is not a terminal to play in$" \
  "$work/stderr" || fail "standard error does not say why: $(cat "$work/stderr")"

# The terminal goes away (its window closed) while the hang-up signal is
# ignored, as under nohup: reads then give nothing or fail, and the game ends
# as the signal would have ended it instead of spinning on.
launch "the terminal closed with SIGHUP ignored" <<SCRIPT
cd "$work"
trap '' HUP
$(playGame)
echo \$? > status
SCRIPT
waitUntil "the title" paneShows "ULTIMATE PAPER PIGMENT SEPARATION"
tmuxCall kill-server
waitUntil "the game's exit status" fileExists "$work/status"
[ "$(cat "$work/status")" = 129 ] || fail "exit status $(cat "$work/status") after the hang-up, not 129"
