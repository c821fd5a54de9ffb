#!/usr/bin/env bash
# The scan's targets, on whole runs of the built bramwick beside wc -l on the
# same warm-cache log:
#
#   processors  three generated logs of SIZE (a quoted field about every
#               dozen lines, 38% of the lines downloads; half of them; a
#               tenth): bramwick bound to ONE processor against wc -l bound
#               to it, bound to TWO against ONE, the CPU seconds of a run on
#               all processors against one's (beside the same ratio for
#               threaded_read, a threaded read that only counts LFs: what
#               the machine adds), and the default run against an unbound
#               wc -l
#   longline    the first of those logs with one line of 3 MiB after its
#               hundredth, against the log without it (default runs)
#   names       logs of SIZE drawing on 1,000,000 names against 5,000: time,
#               and the peak's bytes per name seen over 16 MiB; and the time
#               of the first bound to ONE processor, to hold against that of
#               another build
#   shapes      pathological logs of SHAPE_SIZE, bound to ONE processor: MB/s
#   small       the example board and a board of a 5 KB log against /bin/true
#
#   bench/scan_targets.sh [PART...]      (default: all five)
#
# The commands compared take turns (one untimed round, then RUNS timed ones,
# default 7), so a change of the machine's load falls on them alike; each
# figure is a median. PROGRAM is the bramwick to time (default: BUILD's,
# build/bench, built here); LOGS (default /tmp/bramwick-bench) holds the logs,
# made once by make_caller_log; ONE and TWO are taskset lists (default 1 and
# 1,2). Needs cmake, ninja, Google Benchmark, taskset and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-7}
logs=${LOGS:-/tmp/bramwick-bench}
build=${BUILD:-build/bench}
size=${SIZE:-1G}
shapeSize=${SHAPE_SIZE:-200M}
one=${ONE:-1}
two=${TWO:-1,2}
parts=("$@")
((${#parts[@]})) || parts=(processors longline names shapes small)
shapes=(quotes quote-pairs commas nuls crs lfs spaces quote-every-40 lines-100k)
export LC_ALL=C

mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMWICK_BUILD_TESTS=OFF \
    -DBRAMWICK_BUILD_BENCHMARKS=ON && cmake --build "$build" --target make_caller_log threaded_read bramwick; } \
    >"$build/scan-targets-build.log" 2>&1; then
    cat "$build/scan-targets-build.log" >&2
    exit 1
fi
bramwick=$(realpath "${PROGRAM:-$build/bramwick}")
generator=$(realpath "$build/bench/make_caller_log")
threadedRead=$(realpath "$build/bench/threaded_read")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# made FOLDER WHAT MAKER...: FOLDER/callers.log made by MAKER unless a stamp
# says that it is WHAT already.
made() {
    local folder=$1 what=$2
    shift 2
    if [[ -f $folder/made-with && "$(cat "$folder/made-with")" == "$what" ]]; then
        return 0
    fi
    "$@" >/dev/null
    echo "$what" >"$folder/made-with"
}

generated() {  # NAME SIZE NAMES DOWNLOADS: the folder of a generated log
    local folder=$logs/scan-$1
    made "$folder" "$2 bytes, $3 names, $4 downloads" "$generator" "$folder" "$2" "$3" 1 "$4"
    echo "$folder"
}

# The time (s), CPU seconds and peak (KiB) of every run, by key.
declare -A walls cpus peaks

# run KEY FOLDER COMMAND...: one timed run in FOLDER, its output dropped. A
# run that fails ends the benchmark, unless REFUSED says that the run may
# refuse the log (with "Input past end of file", status 62: a shape of LF
# lines alone).
run() {
    local key=$1 folder=$2 start status=0
    shift 2
    start=$EPOCHREALTIME
    (cd "$folder" && /usr/bin/time -f '%U %S %M' -o "$scratch/time" "$@" >/dev/null 2>"$scratch/errors" \
        </dev/null) || status=$?
    if ((status != 0)) && ! [[ ${REFUSED:-} == 1 && $status == 62 ]]; then
        echo "failed with status $status in $folder: $*" >&2
        cat "$scratch/errors" >&2
        exit 1
    fi
    walls[$key]+="$(calc %.6f "$EPOCHREALTIME - $start") "
    read -r user system peak < <(tail -n 1 "$scratch/time")
    cpus[$key]+="$(calc %.3f "$user + $system") "
    ((peak <= ${peaks[$key]:-0})) || peaks[$key]=$peak
}

median() {  # VALUES...
    printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END {
        print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}
wall() { local values; read -ra values <<<"${walls[$1]}"; median "${values[@]}"; }
cpu() { local values; read -ra values <<<"${cpus[$1]}"; median "${values[@]}"; }

# turns "KEY|FOLDER|COMMAND..."...: the commands in turns, one untimed round first.
turns() {
    local round entry key folder
    for entry; do
        IFS='|' read -r key folder _ <<<"$entry"
        cat "$folder/callers.log" >/dev/null
    done
    for ((round = 0; round <= runs; round++)); do
        for entry; do
            IFS='|' read -r key folder command <<<"$entry"
            read -ra words <<<"$command"
            run "$key" "$folder" "${words[@]}"
            if ((round == 0)); then
                walls[$key]=''
                cpus[$key]=''
            fi
        done
    done
}

row() { printf '%-58s %s\n' "$1" "$2"; }

processors() {
    local name downloads folder lines
    echo "== one processor ($one), two ($two), all $(nproc); load average $(cut -d' ' -f1-3 /proc/loadavg)"
    for kind in dozen:55 half:72 tenth:14; do
        name=${kind%:*}
        downloads=${kind#*:}
        folder=$(generated "$name-$size" "$size" 10000 "$downloads")
        lines=$(wc -l <"$folder/callers.log")
        turns "one|$folder|taskset -c $one $bramwick" "wc1|$folder|taskset -c $one wc -l callers.log" \
            "two|$folder|taskset -c $two $bramwick" "all|$folder|$bramwick" \
            "wc|$folder|wc -l callers.log" "read1|$folder|taskset -c $one $threadedRead callers.log 1" \
            "readall|$folder|$threadedRead callers.log $(nproc)"
        echo "log $name: $(stat -c %s "$folder/callers.log") bytes, $lines lines," \
            "$(calc %.1f "100 * $(grep -c Downloaded "$folder/callers.log") / $lines")% downloads"
        row "  one processor: $(wall one) s, wc -l $(wall wc1) s" \
            "$(calc %.2f "$(wall one) / $(wall wc1)") x (target <= 2.0)"
        row "  two processors: $(wall two) s against one's" \
            "$(calc %.2f "$(wall two) / $(wall one)") x (target <= 0.7)"
        row "  all: $(cpu all) CPU s against one's $(cpu one)" \
            "$(calc %.2f "$(cpu all) / $(cpu one)") x (target <= 1.3)"
        row "    threaded_read: $(cpu readall) CPU s on all against one's $(cpu read1)" \
            "$(calc %.2f "$(cpu readall) / $(cpu read1)") x (the machine's share)"
        row "  default run: $(wall all) s, wc -l $(wall wc) s" \
            "$(calc %.2f "$(wall all) / $(wall wc)") x (target <= 1.0)"
        row "  peak: one $(calc %.1f "${peaks[one]} / 1024") MiB, all" \
            "$(calc %.1f "${peaks[all]} / 1024") MiB"
        unset 'walls[one]' 'walls[wc1]' 'walls[two]' 'walls[all]' 'walls[wc]' 'walls[read1]'
        unset 'walls[readall]' 'cpus[one]' 'cpus[all]' 'cpus[read1]' 'cpus[readall]'
        unset 'peaks[one]' 'peaks[all]' 'peaks[read1]' 'peaks[readall]'
    done
}

longline() {
    local plain folder
    echo "== one line of 3 MiB near the start; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    plain=$(generated "dozen-$size" "$size" 10000 55)
    folder=$logs/scan-longline-$size
    mkdir -p "$folder"
    cp "$plain/bramwick.cfg" "$folder/"
    made "$folder" "3 MiB line after line 100 of $(cat "$plain/made-with")" sh -c \
        "{ head -n 100 '$plain/callers.log'; head -c 3145728 /dev/zero | tr '\\0' x; printf '\\r\\n';
           tail -n +101 '$plain/callers.log'; } >'$folder/callers.log'"
    turns "long|$folder|$bramwick" "plain|$plain|$bramwick"
    row "  with the line: $(wall long) s, without: $(wall plain) s" \
        "$(calc %.2f "$(wall long) / $(wall plain)") x (target <= 1.3)"
}

names() {
    local few many seen
    echo "== 1,000,000 names against 5,000; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    few=$(generated "names-5000-$size" "$size" 5000 55)
    many=$(generated "names-1000000-$size" "$size" 1000000 55)
    turns "few|$few|$bramwick" "many|$many|$bramwick" "many1|$many|taskset -c $one $bramwick"
    seen=$(cd "$many" && "$bramwick" --list | wc -l)
    row "  1,000,000: $(wall many) s, 5,000: $(wall few) s" \
        "$(calc %.2f "$(wall many) / $(wall few)") x (target <= 1.5)"
    row "  1,000,000 on one processor ($one): $(wall many1) s" "(against another build's)"
    row "  peak $(calc %.1f "${peaks[many]} / 1024") MiB for $seen names seen:" \
        "$(calc %.1f "(${peaks[many]} * 1024 - 16 * 1048576) / $seen") bytes a name over 16 MiB (target <= 80)"
}

shapes() {
    local shape folder
    echo "== shapes of $shapeSize on processor $one; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    for shape in "${shapes[@]}"; do
        folder=$logs/scan-shape-$shape
        made "$folder" "shape $shape of $shapeSize" "$generator" --shape "$shape" "$folder" "$shapeSize"
        REFUSED=1 turns "$shape|$folder|taskset -c $one $bramwick"
        row "  $shape: $(wall "$shape") s" \
            "$(calc %.0f "$(stat -c %s "$folder/callers.log") / 1000000 / $(wall "$shape")") MB/s (target >= 200)"
    done
}

small() {
    local example=$scratch/example small=$scratch/small
    echo "== small boards; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    cp -r examples/board "$example"
    mkdir -p "$small"
    "$generator" "$small" 5K >/dev/null
    turns "example|$example|$bramwick" "small|$small|$bramwick" "true|$small|/bin/true"
    row "  example board: $(calc %.2f "1000 * $(wall example)") ms" \
        "$(calc %.1f "$(wall example) / $(wall true)") x /bin/true ($(calc %.2f "1000 * $(wall true)") ms)"
    row "  5 KB log: $(calc %.2f "1000 * $(wall small)") ms" \
        "$(calc %.1f "$(wall small) / $(wall true)") x /bin/true"
}

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc)" \
    "processors; program $bramwick; medians of $runs runs taking turns"
mkdir -p "$logs"
for part in "${parts[@]}"; do
    case $part in
        processors | longline | names | shapes | small) "$part" ;;
        *)
            echo "no such part: $part" >&2
            exit 2
            ;;
    esac
done
