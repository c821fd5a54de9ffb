#!/usr/bin/env bash
# Whole runs of the built bramwick, each beside what the machine does at best
# with the same warm-cache file, in four parts:
#
#   tools   generated caller logs of the SIZEs: bramwick against wc -l,
#           grep -c Downloaded and the shell pipeline a sysop might write
#   pinned  the 1G log with bramwick and wc -l both bound to processor 0
#   names   logs of 256M and 1G drawing on 1,000,000 different names against
#           logs drawing on 5,000: time, peak memory per distinct name
#   shapes  pathological logs of SHAPE_SIZE bytes (all quotes, all CR, lines
#           of 100 KB, ...), bound to processor 0: MB/s
#
#   bench/whole_run_benchmark.sh [SIZE...]    sizes as make_caller_log takes them
#                                             (default: 5M 100M 1G)
#
# The commands compared on a log take turns (bramwick, wc, grep, pipeline,
# bramwick, ...), so that a change of the machine's load hits them alike: one
# untimed round, then RUNS (default 7) timed rounds, and the median of each.
# A shape whose first run takes over SLOW seconds (default 10) is not run again;
# that one time is reported. Every part checks bramwick's results: the ten
# counts of the bulletin against the pipeline's for the generated logs, exit
# status 0 and both bulletins written for the shapes.
#
# PARTS (default "tools pinned names shapes") picks the parts; LOGS (default
# /tmp/bramwick-bench) holds the logs, made again only when their stamp or
# size is not what this generator makes; BUILD (default build/bench) is the
# optimised build; PROGRAM, when set, is the bramwick to time instead of
# BUILD's (one built from a git worktree of another revision, say). Needs
# cmake, ninja, a C++20 compiler, Google Benchmark (the bench folder builds its
# micro-benchmarks too), taskset and GNU time at /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-7}
logs=${LOGS:-/tmp/bramwick-bench}
build=${BUILD:-build/bench}
slow=${SLOW:-10}
shapeSize=${SHAPE_SIZE:-200M}
read -ra parts <<<"${PARTS:-tools pinned names shapes}"
sizes=("$@")
((${#sizes[@]})) || sizes=(5M 100M 1G)
names=10000  # of the logs of the tools and pinned parts
read -ra nameSizes <<<"${NAME_SIZES:-256M 1G}"
fewNames=5000
manyNames=1000000
# Not lfs: a log whose lines end in LF alone is refused (status 62) and
# writes no bulletins; bench/scan_targets.sh times its refusal.
shapes=(quotes quote-pairs commas nuls crs spaces quote-every-40 lines-100k)
export LC_ALL=C  # the fastest grep, sed and sort; bramwick has no locale

for part in "${parts[@]}"; do
    if [[ ! $part =~ ^(tools|pinned|names|shapes)$ ]]; then
        echo "no such part: $part (tools, pinned, names, shapes)" >&2
        exit 2
    fi
done
for tool in /usr/bin/time taskset; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (apt-get install time util-linux)" >&2
        exit 1
    fi
done

# --- Build ---------------------------------------------------------------------

buildTargets=(make_caller_log)
[[ -n ${PROGRAM:-} ]] || buildTargets+=(bramwick)
mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMWICK_BUILD_TESTS=OFF \
    -DBRAMWICK_BUILD_BENCHMARKS=ON && cmake --build "$build" --target "${buildTargets[@]}"; } \
    >"$build/benchmark-build.log" 2>&1; then
    cat "$build/benchmark-build.log" >&2
    exit 1
fi
bramwick=$(realpath "${PROGRAM:-$build/bramwick}")
generator=$(realpath "$build/bench/make_caller_log")
# Logs made by other generator sources are made again.
generatorSources=$(cat bench/make_caller_log.cpp bench/caller_log_generator.hpp \
    bench/caller_log_generator.cpp | sha256sum | cut -c1-16)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
started=$EPOCHSECONDS

# calc FORMAT EXPRESSION: the expression's value, printed in the format.
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

holds() { awk "BEGIN { exit !($1) }"; }  # CONDITION, in awk

verdict() {  # CONDITION: "met" when it holds, else "MISSED"
    if holds "$1"; then echo met; else echo MISSED; fi
}

wanted() { [[ " ${parts[*]} " == *" $1 "* ]]; }

# heading TEXT: a part's title, with the machine's load as it begins (other
# jobs share the machine).
heading() {
    echo
    echo "== $1 (load average $(cut -d' ' -f1-3 /proc/loadavg))"
}

# --- The logs ------------------------------------------------------------------

# Background jobs making logs, and the folders they make.
makers=()
declare -A planned

# plan FOLDER WHAT MAKER...: starts MAKER (which writes FOLDER/callers.log and
# FOLDER/bramwick.cfg) in the background, unless FOLDER/made-with says that the
# log there is WHAT, made by these generator sources, and the log still has the
# size noted there.
plan() {
    local folder=$1 what="$2; generator $generatorSources"
    shift 2
    [[ -z ${planned[$folder]:-} ]] || return 0
    planned[$folder]=1
    local stamp=$folder/made-with log=$folder/callers.log
    if [[ -f $stamp && -f $log && "$(cat "$stamp")" == "$what; $(stat -c %s "$log") bytes" ]]; then
        return 0
    fi
    rm -f "$stamp"
    {
        "$@" >/dev/null
        echo "$what; $(stat -c %s "$log") bytes" >"$stamp"
    } &
    makers+=($!)
}

folderOf() {  # SIZE NAMES: the folder of the generated log
    if (($2 == names)); then echo "$logs/$1"; else echo "$logs/names-$2-$1"; fi
}

planCallerLog() {  # SIZE NAMES
    local folder
    folder=$(folderOf "$1" "$2")
    plan "$folder" "caller log of $1 bytes, $2 names" "$generator" "$folder" "$1" "$2"
}

# --- Timing --------------------------------------------------------------------

# The time (s) and peak resident memory (KiB) of the last timeRun(), and of
# every recorded run by key.
elapsed=0
rss=0
declare -A times peaks

# timeRun FOLDER OUTPUT COMMAND...: one run of COMMAND in FOLDER, its standard
# output to OUTPUT and its standard error kept for a failure's report. The
# peak is the largest process's (for a pipeline, its largest member's).
timeRun() {
    local folder=$1 output=$2 start status=0
    shift 2
    start=$EPOCHREALTIME
    (cd "$folder" && /usr/bin/time -f %M -o "$scratch/rss" "$@" >"$output" \
        2>"$scratch/errors" </dev/null) || status=$?
    elapsed=$(calc %.6f "$EPOCHREALTIME - $start")
    if ((status != 0)); then
        echo "failed with status $status in $folder: $*" >&2
        cat "$scratch/errors" >&2
        exit 1
    fi
    rss=$(tail -n 1 "$scratch/rss")
}

record() {  # KEY: keeps the last run's time and peak under KEY
    times[$1]+="$elapsed "
    ((rss <= ${peaks[$1]:-0})) || peaks[$1]=$rss
}

median() {  # KEY
    local values
    read -ra values <<<"${times[$1]}"
    printf '%s\n' "${values[@]}" | sort -g | awk '{ t[NR] = $1 } END {
        print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

peakMiB() { calc %.1f "${peaks[$1]} / 1024"; }  # KEY

pipeline='grep Downloaded callers.log | sed "s/^.*\\\\//; s/ at .*$//" | sort | uniq -c |
    sort -rn | head'

# runCommand KEY: one run of the command that KEY ("FOLDER COMMAND") names.
runCommand() {
    local folder=${1%% *} command=${1#* }
    case $command in
        bramwick) timeRun "$folder" /dev/null "$bramwick" ;;
        "bramwick on 0") timeRun "$folder" /dev/null taskset -c 0 "$bramwick" ;;
        "wc -l") timeRun "$folder" "$scratch/output" wc -l callers.log ;;
        "wc -l on 0") timeRun "$folder" "$scratch/output" taskset -c 0 wc -l callers.log ;;
        "grep -c") timeRun "$folder" "$scratch/output" grep -c Downloaded callers.log ;;
        pipeline) timeRun "$folder" "$scratch/pipeline" sh -c "$pipeline" ;;
        *)
            echo "no such command: $command" >&2
            exit 1
            ;;
    esac
}

# interleave KEY...: one untimed round and RUNS timed rounds of the commands
# that the KEYs name, one run of each in turn.
interleave() {
    local round key
    for key; do
        cat "${key%% *}/callers.log" >/dev/null
    done
    for ((round = 0; round <= runs; round++)); do
        for key; do
            runCommand "$key"
            ((round == 0)) || record "$key"
        done
    done
}

megabytes() { calc %.6f "$(stat -c %s "$1/callers.log") / 1000000"; }  # FOLDER

# The counts of the ten rows of the plain bulletin, and the pipeline's.
bulletinCounts() { tr -d '\r' <"$1/TOPTEN.TXT" | awk 'NF >= 2 && $NF ~ /^[0-9]+$/ { print $NF }'; }
pipelineCounts() { awk 'NR <= 10 { print $1 }' "$1"; }

checkCounts() {  # FOLDER PIPELINE-OUTPUT
    if [[ "$(bulletinCounts "$1")" == "$(pipelineCounts "$2")" ]]; then
        echo "the bulletin's ten counts agree with the pipeline's"
    else
        echo "$1: the bulletin's ten counts DIFFER from the pipeline's" >&2
        exit 1
    fi
}

# --- The parts -----------------------------------------------------------------

# Every target's line, for the closing summary.
targets=()

# target TEXT CONDITION: prints TEXT, the target, and whether the awk CONDITION
# holds.
target() {
    targets+=("$1: $(verdict "$2")")
    echo "${targets[-1]}"
}

tools() {
    local size folder command key label own wc grep pipe peak lowest='' highest=0
    heading "tools: bramwick beside other tools on the same log, default workers"
    for size in "${sizes[@]}"; do
        folder=$(folderOf "$size" $names)
        interleave "$folder bramwick" "$folder wc -l" "$folder grep -c" "$folder pipeline"
        echo
        printf 'log %s: %d bytes, %d lines, %d download lines, %d names (load average then %s)\n' \
            "$size" "$(stat -c %s "$folder/callers.log")" "$(wc -l <"$folder/callers.log")" \
            "$(grep -c Downloaded "$folder/callers.log")" $names "$(cut -d' ' -f1-3 /proc/loadavg)"
        printf '%-30s %10s %10s %8s %10s\n' command "median s" "MB/s" ratio "peak MiB"
        own=$(median "$folder bramwick")
        for command in bramwick "wc -l" "grep -c" pipeline; do
            key="$folder $command"
            label=$command
            [[ $command == pipeline ]] && label="grep|sed|sort|uniq|sort|head"
            [[ $command == "grep -c" ]] && label="grep -c Downloaded"
            printf '%-30s %10.3f %10.0f %8.3f %10.1f\n' "$label" "$(median "$key")" \
                "$(calc %.1f "$(megabytes "$folder") / $(median "$key")")" \
                "$(calc %.4f "$own / $(median "$key")")" "$(peakMiB "$key")"
        done
        checkCounts "$folder" "$scratch/pipeline"

        peak=${peaks[$folder bramwick]}
        wc=$(median "$folder wc -l")
        grep=$(median "$folder grep -c")
        pipe=$(median "$folder pipeline")
        if [[ $size == 1G ]]; then
            target "$(printf '1G: bramwick/wc -l %.2f (target <= 1.4)' "$(calc %.4f "$own / $wc")")" \
                "$own / $wc <= 1.4"
        fi
        target "$(printf '%s: bramwick/grep -c %.2f (target <= 1)' "$size" \
            "$(calc %.4f "$own / $grep")")" "$own <= $grep"
        target "$(printf '%s: pipeline/bramwick %.1f (target >= 20)' "$size" \
            "$(calc %.4f "$pipe / $own")")" "$pipe / $own >= 20"
        target "$(printf '%s: peak memory %.1f MiB (target < 16)' "$size" \
            "$(peakMiB "$folder bramwick")")" "$peak < 16 * 1024"
        [[ -n $lowest ]] && ((peak >= lowest)) || lowest=$peak
        ((peak <= highest)) || highest=$peak
    done
    echo
    target "$(printf 'peak memory over the sizes: %.1f to %.1f MiB (target: within 1 MiB)' \
        "$(calc %.4f "$lowest / 1024")" "$(calc %.4f "$highest / 1024")")" \
        "$highest - $lowest <= 1024"
}

pinned() {
    local folder own wc
    folder=$(folderOf 1G $names)
    heading "pinned: the 1G log on one processor, taskset -c 0 for both"
    interleave "$folder bramwick on 0" "$folder wc -l on 0"
    own=$(median "$folder bramwick on 0")
    wc=$(median "$folder wc -l on 0")
    printf '%-30s %10s %10s %8s %10s\n' command "median s" "MB/s" ratio "peak MiB"
    printf '%-30s %10.3f %10.0f %8.3f %10.1f\n' "taskset -c 0 bramwick" "$own" \
        "$(calc %.1f "$(megabytes "$folder") / $own")" 1 "$(peakMiB "$folder bramwick on 0")"
    printf '%-30s %10.3f %10.0f %8.3f %10.1f\n' "taskset -c 0 wc -l" "$wc" \
        "$(calc %.1f "$(megabytes "$folder") / $wc")" "$(calc %.4f "$own / $wc")" \
        "$(peakMiB "$folder wc -l on 0")"
    checkCounts "$folder" "$scratch/pipeline-1G"
    target "$(printf '1G on one processor: bramwick %.3f s (target <= 0.45 s)' "$own")" \
        "$own <= 0.45"
}

# countApart FOLDER: the pipeline's count of every name, most downloaded first,
# to $scratch/counted-BASENAME.
countApart() {
    (cd "$1" && sh -c "${pipeline%| head}" >"$scratch/counted-${1##*/}")
}

manyNames() {
    local size count distinct listed folder key perName few many
    heading "names: $manyNames different names against $fewNames, default workers"
    printf '%-6s %10s %10s %10s %10s %10s %16s\n' log names seen "median s" "MB/s" "peak MiB" \
        "B/name > 16 MiB"
    for size in "${nameSizes[@]}"; do
        interleave "$(folderOf "$size" $fewNames) bramwick" "$(folderOf "$size" $manyNames) bramwick"
        for count in $fewNames $manyNames; do
            folder=$(folderOf "$size" "$count")
            key="$folder bramwick"
            distinct=$(wc -l <"$scratch/counted-${folder##*/}")
            listed=$(cd "$folder" && "$bramwick" --list | wc -l)
            if ((listed != distinct)); then
                echo "$folder: bramwick --list ranks $listed names, the pipeline $distinct" >&2
                exit 1
            fi
            checkCounts "$folder" "$scratch/counted-${folder##*/}" >/dev/null
            perName=$(calc %.1f "(${peaks[$key]} * 1024 - 16 * 1048576) / $distinct")
            printf '%-6s %10d %10d %10.3f %10.0f %10.1f %16s\n' "$size" "$count" "$distinct" \
                "$(median "$key")" "$(calc %.1f "$(megabytes "$folder") / $(median "$key")")" \
                "$(peakMiB "$key")" "$perName"
        done
        few=$(median "$(folderOf "$size" $fewNames) bramwick")
        many=$(median "$(folderOf "$size" $manyNames) bramwick")
        target "$(printf '%s: %d names / %d names, time %.2f (target <= 1.5)' "$size" \
            $manyNames $fewNames "$(calc %.4f "$many / $few")")" "$many / $few <= 1.5"
        target "$(printf '%s: %d names, %s bytes per distinct name over 16 MiB (target <= 80)' \
            "$size" $manyNames "$perName")" "$perName <= 80"
    done
    echo "the bulletins' ten counts agree with the pipeline's; bramwick --list ranks as many"\
        "names as the pipeline counts"
}

shapes() {
    local shape folder key round ownTime mbs values met missed=()
    heading "shapes: $shapeSize bytes each, taskset -c 0; a run slower than $slow s is not repeated"
    printf '%-16s %10s %6s %10s %10s  %s\n' shape "median s" runs "MB/s" "peak MiB" "target >= 200 MB/s"
    for shape in "${shapes[@]}"; do
        folder=$logs/shape-$shape
        key="$folder bramwick on 0"
        rm -f "$folder/TOPTEN.ANS" "$folder/TOPTEN.TXT"
        cat "$folder/callers.log" >/dev/null
        runCommand "$key"
        if holds "$elapsed > $slow"; then
            record "$key"
        else
            for ((round = 0; round < runs; round++)); do
                runCommand "$key"
                record "$key"
            done
        fi
        if [[ ! -s $folder/TOPTEN.ANS || ! -s $folder/TOPTEN.TXT ]]; then
            echo "$folder: the run wrote no bulletins" >&2
            exit 1
        fi
        read -ra values <<<"${times[$key]}"
        ownTime=$(median "$key")
        mbs=$(calc %.1f "$(megabytes "$folder") / $ownTime")
        printf '%-16s %10.3f %6d %10.0f %10.1f  %s\n' "$shape" "$ownTime" "${#values[@]}" "$mbs" \
            "$(peakMiB "$key")" "$(verdict "$mbs >= 200")"
        holds "$mbs >= 200" || missed+=("$shape")
    done
    echo "every shape's run exited 0 and wrote both bulletins"
    met=$((${#shapes[@]} - ${#missed[@]}))
    target "shapes on one processor: $met of ${#shapes[@]} at 200 MB/s or more (missed: ${missed[*]:-none})" \
        "${#missed[@]} == 0"
}

# --- The run -------------------------------------------------------------------

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
    "$(nproc) processors, $(uname -sr); $(c++ --version | head -n 1)"
echo "tools: $(grep --version | head -n 1), $(wc --version | head -n 1), $(sed --version |
    head -n 1)"
if [[ -n ${PROGRAM:-} ]]; then
    echo "program: $bramwick"
else
    echo "program: $build/bramwick from $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- \
        src CMakeLists.txt || echo ' with uncommitted changes')"
fi
echo "median of $runs warm runs after one untimed run, the commands on a log taking turns;"\
    "ratio = bramwick's time / the command's"
echo "standard output: bramwick's to /dev/null, the others' to a file (GNU grep stops at the"\
    "first match when its output is /dev/null)"

if wanted tools; then
    for size in "${sizes[@]}"; do
        planCallerLog "$size" $names
    done
fi
if wanted pinned; then
    planCallerLog 1G $names
fi
if wanted names; then
    for size in "${nameSizes[@]}"; do
        planCallerLog "$size" $fewNames
        planCallerLog "$size" $manyNames
    done
fi
if wanted shapes; then
    for shape in "${shapes[@]}"; do
        plan "$logs/shape-$shape" "shape $shape of $shapeSize bytes" \
            "$generator" --shape "$shape" "$logs/shape-$shape" "$shapeSize"
    done
fi
if ((${#makers[@]})); then
    echo "making the ${#makers[@]} logs that are missing or stale in $logs"
    for maker in "${makers[@]}"; do
        wait "$maker"
    done
fi

# The pipeline's counts for the logs whose pipeline is not timed.
counters=()
if wanted pinned; then
    { cd "$(folderOf 1G $names)" && sh -c "$pipeline" >"$scratch/pipeline-1G"; } &
    counters+=($!)
fi
if wanted names; then
    for size in "${nameSizes[@]}"; do
        countApart "$(folderOf "$size" $fewNames)" &
        counters+=($!)
        countApart "$(folderOf "$size" $manyNames)" &
        counters+=($!)
    done
fi
for counter in "${counters[@]}"; do
    wait "$counter"
done

for part in "${parts[@]}"; do
    case $part in
        tools) tools ;;
        pinned) pinned ;;
        names) manyNames ;;
        shapes) shapes ;;
    esac
done

heading targets
printf '%s\n' "${targets[@]}"
echo "the whole benchmark took $((EPOCHSECONDS - started)) s"
