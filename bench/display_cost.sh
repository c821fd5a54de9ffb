#!/usr/bin/env bash
# What the display costs: the same board, whose caller log holds a million
# download fields, run on a terminal (an 80x25 tmux pane) and with standard
# output to /dev/null. The terminal run may take at most 1.2 times as long.
#
#     bench/display_cost.sh [program] [runs]
#
# The program defaults to the release build (made if missing); each way runs
# `runs` times (default 7) and the median counts.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/bramwick}
runs=${2:-7}
if [[ ! -x $program ]]; then
    cmake --workflow --preset release >/dev/null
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

# Milliseconds of each run, one a line, in $1; the program's output as the
# caller of this function has it.
cat >"$work/time_runs.sh" <<'EOF'
cd "$2"
for run in $(seq "$3"); do
    start=$(date +%s%N)
    "$1"
    status=$?
    end=$(date +%s%N)
    [ $status -eq 0 ] || { echo "run failed with $status" >"$4.failed"; exit 1; }
    echo $(( (end - start) / 1000000 )) >>"$4"
done
EOF

median() {
    sort -n "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

sh "$work/time_runs.sh" "$program" "$board" "$runs" "$work/null.ms" >/dev/null

printf 'set -g status off\nset -g remain-on-exit on\n' >"$work/tmux.conf"
tmux -S "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
    "sh '$work/time_runs.sh' '$program' '$board' '$runs' '$work/tmux.ms'; touch '$work/done'"
for _ in $(seq 600); do
    [[ -e $work/done ]] && break
    sleep 0.1
done
if [[ -e $work/tmux.ms.failed || ! -e $work/done ]]; then
    echo "display_cost: the runs in tmux did not finish" >&2
    exit 1
fi

null=$(median "$work/null.ms")
shown=$(median "$work/tmux.ms")
ratio=$(awk -v a="$shown" -v b="$null" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "a million download fields, median of $runs runs:"
echo "  standard output to /dev/null  ${null} ms"
echo "  80x25 tmux pane               ${shown} ms"
echo "  ratio                         ${ratio} (at most 1.20)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }'
