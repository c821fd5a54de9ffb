#!/usr/bin/env bash
# The whole run of bramwick beside the practical limits on the same warm-cache
# caller log (wc -l, grep -c Downloaded) and the shell pipeline a sysop might
# write instead: median wall time, throughput, ratios and peak memory.
#
#   bench/whole_run_benchmark.sh [SIZE...]    sizes as make_caller_log takes them
#                                             (default: 100M 1G)
#
# RUNS (default 5) timed runs of each command after one untimed run; LOGS
# (default /tmp/bramwick-bench) holds the generated logs; BUILD (default
# build/bench) the optimised build. Needs cmake, ninja, a C++20 compiler,
# Google Benchmark (the bench folder builds its micro-benchmarks too) and
# GNU time at /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
logs=${LOGS:-/tmp/bramwick-bench}
build=${BUILD:-build/bench}
names=10000
sizes=("$@")
((${#sizes[@]})) || sizes=(100M 1G)
export LC_ALL=C  # the fastest grep, sed and sort; bramwick has no locale

if [[ ! -x /usr/bin/time ]]; then
    echo "GNU time is missing: apt-get install time" >&2
    exit 1
fi

mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMWICK_BUILD_TESTS=OFF \
    -DBRAMWICK_BUILD_BENCHMARKS=ON && cmake --build "$build" --target bramwick make_caller_log; } \
    >"$build/benchmark-build.log" 2>&1; then
    cat "$build/benchmark-build.log" >&2
    exit 1
fi
bramwick=$(realpath "$build/bramwick")
generator=$(realpath "$build/bench/make_caller_log")

# calc FORMAT EXPRESSION: the expression's value, printed in the format.
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# The median and peak of the last measure().
median=0
peak=0

# measure FOLDER OUTPUT COMMAND...: runs COMMAND in FOLDER with its standard
# output to OUTPUT, once untimed and then RUNS times; the peak is the largest
# process's (for a pipeline, its largest member's) resident memory.
measure() {
    local folder=$1 output=$2
    shift 2
    local times=() start end status
    local rss_file
    rss_file=$(mktemp)
    (cd "$folder" && "$@" >"$output" </dev/null)
    peak=0
    for ((i = 0; i < runs; i++)); do
        start=$EPOCHREALTIME
        status=0
        (cd "$folder" && /usr/bin/time -f %M -o "$rss_file" "$@" >"$output" </dev/null) ||
            status=$?
        end=$EPOCHREALTIME
        if ((status != 0)); then
            echo "failed with status $status: $*" >&2
            exit 1
        fi
        times+=("$(calc %.6f "$end - $start")")
        local rss
        rss=$(tail -n 1 "$rss_file")
        if ((rss > peak)); then
            peak=$rss
        fi
    done
    rm -f "$rss_file"
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END {
        print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }')
}

pipeline='grep Downloaded callers.log | sed "s/^.*\\\\//; s/ at .*$//" | sort | uniq -c |
    sort -rn | head'

# The counts of the ten rows of the plain bulletin, and the pipeline's.
bulletinCounts() { tr -d '\r' <"$1/TOPTEN.TXT" | awk 'NF >= 2 && $NF ~ /^[0-9]+$/ { print $NF }'; }
pipelineCounts() { (cd "$1" && sh -c "$pipeline" | awk '{ print $1 }'); }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
    "$(nproc) cores, $(uname -sr); $(c++ --version | head -n 1)"
echo "tools: $(grep --version | head -n 1), $(wc --version | head -n 1), $(sed --version |
    head -n 1)"
echo "median of $runs warm runs after one untimed run; ratio = bramwick's time / the command's"
echo "standard output: bramwick's to /dev/null, the others' to a file (GNU grep stops at the"\
    "first match when its output is /dev/null)"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
declare -A summary
for size in "${sizes[@]}"; do
    folder="$logs/$size"
    stamp="$folder/made-with"
    made="$size $names $(sha256sum "$generator" | cut -c1-16)"
    if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$made" ]]; then
        "$generator" "$folder" "$size" "$names" >/dev/null
        echo "$made" >"$stamp"
    fi
    log="$folder/callers.log"
    cat "$log" >/dev/null
    bytes=$(stat -c %s "$log")
    megabytes=$(calc %.6f "$bytes / 1000000")

    echo
    printf 'log %s: %d bytes, %d lines, %d download lines, %d names\n' "$size" "$bytes" \
        "$(wc -l <"$log")" "$(grep -c Downloaded "$log")" "$names"
    printf '%-30s %10s %10s %8s %10s\n' command "median s" "MB/s" ratio "peak MiB"
    bramwickTime=
    for command in bramwick "wc -l" "grep -c" pipeline; do
        case $command in
            bramwick) measure "$folder" /dev/null "$bramwick" ;;
            "wc -l") measure "$folder" "$output" wc -l callers.log ;;
            "grep -c") measure "$folder" "$output" grep -c Downloaded callers.log ;;
            pipeline) measure "$folder" "$output" sh -c "$pipeline" ;;
        esac
        [[ -n $bramwickTime ]] || bramwickTime=$median
        label=$command
        [[ $command == pipeline ]] && label="grep|sed|sort|uniq|sort|head"
        [[ $command == "grep -c" ]] && label="grep -c Downloaded"
        printf '%-30s %10.3f %10.0f %8.3f %10.1f\n' "$label" "$median" \
            "$(calc %.1f "$megabytes / $median")" "$(calc %.4f "$bramwickTime / $median")" \
            "$(calc %.2f "$peak / 1024")"
        summary["$size $command"]="$median $peak"
    done
    if [[ "$(bulletinCounts "$folder")" == "$(pipelineCounts "$folder")" ]]; then
        echo "the bulletin's ten counts agree with the pipeline's"
    else
        echo "the bulletin's ten counts DIFFER from the pipeline's" >&2
        exit 1
    fi
done

# The targets, for the sizes measured.
echo
lowestPeak=
highestPeak=0
for size in "${sizes[@]}"; do
    read -r own ownPeak <<<"${summary["$size bramwick"]}"
    read -r wc _ <<<"${summary["$size wc -l"]}"
    read -r grep _ <<<"${summary["$size grep -c"]}"
    read -r pipe _ <<<"${summary["$size pipeline"]}"
    printf '%s: %.1f ms; bramwick/grep %.2f (target <= 1), bramwick/wc %.2f (goal <= 3),' \
        "$size" "$(calc %.3f "$own * 1000")" "$(calc %.4f "$own / $grep")" \
        "$(calc %.4f "$own / $wc")"
    printf ' pipeline/bramwick %.1f (target >= 20), peak %.2f MiB (target < 16)\n' \
        "$(calc %.4f "$pipe / $own")" "$(calc %.4f "$ownPeak / 1024")"
    [[ -n $lowestPeak ]] && ((ownPeak >= lowestPeak)) || lowestPeak=$ownPeak
    ((ownPeak <= highestPeak)) || highestPeak=$ownPeak
done
printf "bramwick's peak memory over these sizes: %.2f to %.2f MiB (target: within 1 MiB)\n" \
    "$(calc %.4f "$lowestPeak / 1024")" "$(calc %.4f "$highestPeak / 1024")"
