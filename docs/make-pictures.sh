#!/bin/sh
# Makes the README's pictures from a real terminal: tmux (80x25) shows the
# ANSI bulletin and a run held mid-scan, capture-pane -e reads them back with
# their colours, and a small renderer draws each capture into a PNG.
#
#   docs/make-pictures.sh    writes docs/ansi-bulletin.png and
#                            docs/screen-during-run.png
#
# Needs: cmake, ninja, a C++20 compiler, tmux, /usr/bin/python3 with PIL and
# DejaVu Sans Mono. It installs nothing.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
docs="$repo/docs"
program="$repo/build/release/bramwick"
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
python=/usr/bin/python3

missing=""
command -v cmake > /dev/null 2>&1 || missing="$missing cmake"
command -v ninja > /dev/null 2>&1 || missing="$missing ninja-build"
command -v tmux > /dev/null 2>&1 || missing="$missing tmux"
[ -x "$python" ] || missing="$missing python3"
[ -x "$python" ] && "$python" -c 'import PIL' 2> /dev/null || missing="$missing python3-pil"
[ -f "$font" ] || missing="$missing fonts-dejavu-core"
if [ -n "$missing" ]; then
    echo "make-pictures: missing tools; install them with: apt-get install$missing" >&2
    exit 1
fi

if [ ! -x "$program" ]; then
    (cd "$repo" && cmake --workflow --preset release)
fi

work=$(mktemp -d)
sock="$work/sock"
session=pictures
writer=""
cleanup() {
    [ -z "$writer" ] || kill "$writer" 2> /dev/null || true
    tmux -S "$sock" kill-server 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# No status line (it would take a row) and no user configuration.
printf 'set -g status off\nset -g remain-on-exit on\nset -g default-terminal screen\n' \
    > "$work/tmux.conf"

# $1 folder, $2 shell command: a new 80x25 session running it.
start_pane() {
    tmux -S "$sock" -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 \
        -c "$1" sh -c "$2"
}

stop_pane() {
    tmux -S "$sock" kill-server
}

screen_text() {
    tmux -S "$sock" capture-pane -p -t "$session"
}

# $1 what to wait for, $2 a shell test; up to 10 seconds.
wait_for() {
    tries=0
    until eval "$2"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "make-pictures: gave up waiting for $1" >&2
            screen_text >&2 || true
            exit 1
        fi
        sleep 0.05
    done
}

# $1 capture-pane -e output, $2 the PNG. Colours of a VGA text screen; bold
# brightens the eight basic colours, as an ANSI terminal of a caller shows it.
render() {
    "$python" - "$1" "$2" "$font" << 'PYTHON'
import re
import sys

from PIL import Image, ImageDraw, ImageFont

capture, output, font_file = sys.argv[1:4]
COLUMNS, ROWS, PAD = 80, 25, 10
VGA = [(0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
       (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
       (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]
DEFAULT_FG, DEFAULT_BG = 7, 0


def colour_256(n):
    if n < 16:
        return n
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    grey = 8 + 10 * (n - 232)
    return (grey, grey, grey)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.bold, self.reverse = DEFAULT_FG, DEFAULT_BG, False, False

    def apply(self, parameters):
        codes = [int(p) if p else 0 for p in parameters.split(";")] if parameters else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = c - 30
            elif c == 39:
                self.fg = DEFAULT_FG
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif c == 49:
                self.bg = DEFAULT_BG
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    value = colour_256(codes[i + 2])
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    value = tuple(codes[i + 2:i + 5])
                    i += 4
                else:
                    value = None
                if value is not None:
                    if c == 38:
                        self.fg = value
                    else:
                        self.bg = value
            i += 1

    def colours(self):
        fg = self.fg
        if self.bold and isinstance(fg, int) and fg < 8:
            fg += 8
        fg = VGA[fg] if isinstance(fg, int) else fg
        bg = VGA[self.bg] if isinstance(self.bg, int) else self.bg
        return (bg, fg) if self.reverse else (fg, bg)


with open(capture, encoding="utf-8", errors="replace") as f:
    text = f.read()
lines = text.split("\n")[:ROWS]

font = ImageFont.truetype(font_file, 18)
ascent, descent = font.getmetrics()
cell_w = round(font.getlength("M"))
cell_h = ascent + descent + 2
image = Image.new("RGB", (2 * PAD + COLUMNS * cell_w, 2 * PAD + ROWS * cell_h), VGA[0])
draw = ImageDraw.Draw(image)
pen = Pen()
token = re.compile(r"\x1b\[([0-9;]*)([A-Za-z])|\x1b.|(.)", re.S)
for row, line in enumerate(lines):
    column = 0
    for match in token.finditer(line):
        if match.group(2) == "m":
            pen.apply(match.group(1))
            continue
        ch = match.group(3)
        if ch is None or column >= COLUMNS:
            continue
        fg, bg = pen.colours()
        x, y = PAD + column * cell_w, PAD + row * cell_h
        draw.rectangle([x, y, x + cell_w - 1, y + cell_h - 1], fill=bg)
        if ch != " ":
            draw.text((x, y + 1), ch, font=font, fill=fg)
        column += 1
image.save(output)
PYTHON
}

# 1. The ANSI bulletin, as a caller's ANSI terminal shows it.
board="$work/board"
cp -r "$repo/examples/board" "$board"
(cd "$board" && "$program" > /dev/null) || {
    echo "make-pictures: bramwick failed on the example board" >&2
    exit 1
}
start_pane "$board" 'clear; cat TOPTEN.ANS; exec sleep 86400'
wait_for "the bulletin" 'screen_text | grep -q FRACTINT'
tmux -S "$sock" capture-pane -e -p -t "$session" > "$work/bulletin.txt"
stop_pane
render "$work/bulletin.txt" "$docs/ansi-bulletin.png"

# 2. The screen during a run: the caller log is a FIFO that gets the example
# log four times over and then stays open, so the run waits mid-scan with its
# progress text and dots shown. Dots reach the terminal on the first dot after
# a refresh tick, hence one more download after a pause.
live="$work/live"
mkdir "$live"
cp "$repo/examples/board/bramwick.cfg" "$live/"
mkfifo "$live/callers.log"
log="$repo/examples/board/callers.log"
downloads=$(($(grep -c Downloaded "$log") * 4 + 1))
{
    cat "$log" "$log" "$log" "$log"
    sleep 0.5
    printf '    Downloaded    D:\\UP\\DOOM19S.ZIP at 11:40:02\r\n'
    while [ -d "$work" ] && [ ! -e "$work/release" ]; do sleep 0.05; done
} > "$live/callers.log" &
writer=$!
start_pane "$live" "\"$program\"; echo \$? > \"$work/status\"; exec sleep 86400"
# shellcheck disable=SC2016 # expanded by wait_for's eval
wait_for "$downloads dots" \
    '[ "$(screen_text | sed 1d | tr -cd . | wc -c)" -ge "$downloads" ]'
sleep 0.2
tmux -S "$sock" capture-pane -e -p -t "$session" > "$work/run.txt"
touch "$work/release"
wait "$writer"
writer=""
# shellcheck disable=SC2016
wait_for "the end of the run" '[ -s "$work/status" ]'
status=$(cat "$work/status")
stop_pane
if [ "$status" != 0 ]; then
    echo "make-pictures: the held run ended with status $status" >&2
    exit 1
fi
render "$work/run.txt" "$docs/screen-during-run.png"

echo "wrote $docs/ansi-bulletin.png and $docs/screen-during-run.png"
