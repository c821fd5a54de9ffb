#!/usr/bin/env bash
# What the display costs: the same board, whose caller log holds a million
# download fields, run on a terminal (an 80x25 tmux pane) and with standard
# output to /dev/null. The terminal run may take at most 1.2 times as long.
#
#     bench/display_cost.sh [program] [runs]
#
# The program defaults to the release build, brought up to date first; each
# way runs `runs` times (default 9), in turn, and the medians count.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-}
runs=${2:-9}
if [[ -z $program ]]; then
    cmake --workflow --preset release >/dev/null
    program=build/release/bramwick
fi
program=$(realpath "$program")
command -v tmux >/dev/null || { echo "display_cost: tmux is needed" >&2; exit 2; }

work=$(mktemp -d)
socket="$work/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

board="$work/board"
mkdir "$board"
printf '\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTop Files\r\n\r\n' >"$board/bramwick.cfg"
awk 'BEGIN {
    for (i = 0; i < 1000000; i++)
        printf "    Downloaded    D:\\UP\\GAME%d.ZIP at 08:13:02\r\n", i % 50
}' >"$board/callers.log"

# Runs in the pane: one run each way in turn, so that both meet the same load
# on the machine. $1 the program, $2 the board, $3 the runs, $4 the folder
# that gets the milliseconds of each run, one a line, in null.ms and tmux.ms.
cat >"$work/time_runs.sh" <<'SCRIPT'
cd "$2"
timed() {
    start=$(date +%s%N)
    "$program"
    status=$?
    end=$(date +%s%N)
    if [ $status -ne 0 ]; then
        echo "run failed with $status" >"$folder/failed"
        exit 1
    fi
    elapsed=$(( (end - start) / 1000000 ))
}
program=$1
folder=$4
for run in $(seq "$3"); do
    timed >/dev/null
    echo $elapsed >>"$folder/null.ms"
    timed
    echo $elapsed >>"$folder/tmux.ms"
done
touch "$folder/done"
SCRIPT

printf 'set -g status off\nset -g remain-on-exit on\n' >"$work/tmux.conf"
tmux -S "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
    "sh '$work/time_runs.sh' '$program' '$board' '$runs' '$work'"
for _ in $(seq 1200); do
    [[ -e $work/done || -e $work/failed ]] && break
    sleep 0.1
done
if [[ ! -e $work/done ]]; then
    echo "display_cost: the runs did not finish: $(cat "$work/failed" 2>/dev/null)" >&2
    exit 1
fi

median() {
    sort -n "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
null=$(median "$work/null.ms")
shown=$(median "$work/tmux.ms")
ratio=$(awk -v a="$shown" -v b="$null" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "a million download fields, median of $runs runs each:"
echo "  standard output to /dev/null  ${null} ms"
echo "  80x25 tmux pane               ${shown} ms"
echo "  ratio                         ${ratio} (at most 1.20)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }'
