#!/usr/bin/env bash
# A job written with voltrane-reg while voltraned sleeps, due 5 s later: does it start on its
# second? Five jobs, one after another, each written while the scheduler has nothing to do.
# Usage: bench/written_start.sh [path/to/voltraned] [path/to/voltrane-reg]
set -euo pipefail
source "$(dirname "$0")/headless.sh"
RUNS=5

"$DAEMON" > "$TMP/out" &
PID=$!
sleep 3
: > "$TMP/latencies"
for i in $(seq 0 $((RUNS - 1))); do
    due=$(( $(date +%s) + 5 ))
    {
        echo "Halvorn registry export 1"
        echo "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Written $i]"
        echo "sJobName=Written $i"
        echo "iFrequency=1"
        echo "iHour=$(date -d "@$due" +%-H)"
        echo "iMin=$(date -d "@$due" +%-M)"
        echo "iSec=$(date -d "@$due" +%-S)"
        echo "sProgram=/usr/bin/touch"
        echo "sCommand Line=$TMP/written$i"
    } | "$REG" import
    sleep 8
    s=$(stat -c %.9Y "$TMP/written$i" 2>/dev/null || true)
    if [[ -z "$s" ]]; then
        echo "job $i: did not start"
        continue
    fi
    awk -v s="$s" -v d="$due" 'BEGIN {printf "%.1f\n", (s - d) * 1000}' | tee -a "$TMP/latencies" \
        | sed "s/^/job $i: started /; s/$/ ms after its due second/"
done
summarize jobs "no job started"
