#!/usr/bin/env bash
# Measures the time from a program's exit to the scheduler's log line of its end, for 20
# runs, and prints the median and the maximum. Each program is touch, which notes the time
# in its file just before it exits; the scheduler's output is stamped as each line arrives.
# Usage: bench/end_latency.sh [path/to/voltraned] [path/to/voltrane-reg]
set -euo pipefail
source "$(dirname "$0")/headless.sh"
JOBS=20

base=$(date +%s)
{
    echo "Halvorn registry export 1"
    for i in $(seq 0 $((JOBS - 1))); do
        due=$(( base + 4 + i ))
        echo "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Ends $i]"
        echo "sJobName=Ends $i"
        echo "iFrequency=1"
        echo "iHour=$(date -d "@$due" +%-H)"
        echo "iMin=$(date -d "@$due" +%-M)"
        echo "iSec=$(date -d "@$due" +%-S)"
        echo "sProgram=/usr/bin/touch"
        echo "sCommand Line=$TMP/exit$i"
    done
} | "$REG" import

"$DAEMON" > >(/usr/bin/python3 -u -c '
import sys, time
for line in sys.stdin:
    print("%.6f %s" % (time.time(), line.rstrip("\n")), flush=True)
' > "$TMP/out") &
PID=$!
sleep $((JOBS + 6))
: > "$TMP/latencies"
for i in $(seq 0 $((JOBS - 1))); do
    exited=$(stat -c %.9Y "$TMP/exit$i" 2>/dev/null || true)
    recorded=$(awk -v job="Ends $i" 'index($0, "Job: " job " ended") {print $1; exit}' "$TMP/out")
    if [[ -z "$exited" || -z "$recorded" ]]; then
        echo "run $i: no end recorded"
        continue
    fi
    awk -v e="$exited" -v r="$recorded" 'BEGIN {printf "%.1f\n", (r - e) * 1000}' | tee -a "$TMP/latencies" \
        | sed "s/^/run $i: end recorded /; s/$/ ms after the exit/"
done
summarize runs "no end recorded"
echo "(load: $(cut -d' ' -f1-3 /proc/loadavg))"
