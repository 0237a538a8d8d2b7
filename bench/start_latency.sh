#!/usr/bin/env bash
# Measures the time from a job's due second to its program's start, for 20 jobs due one a
# second in the seconds ahead, and prints each, the median and the maximum.
# Usage: bench/start_latency.sh [path/to/voltraned] [path/to/voltrane-reg]
set -euo pipefail
source "$(dirname "$0")/headless.sh"
JOBS=20

# Due seconds 4 to 23 s ahead; hour, minute and second each, so a minute's end is no matter.
base=$(date +%s)
{
    echo "Halvorn registry export 1"
    for i in $(seq 0 $((JOBS - 1))); do
        due=$(( base + 4 + i ))
        echo "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Due $i]"
        echo "sJobName=Due $i"
        echo "iFrequency=1"
        echo "iHour=$(date -d "@$due" +%-H)"
        echo "iMin=$(date -d "@$due" +%-M)"
        # Second 0 is "any second of the minute": such a job starts at the minute's first
        # tick, which is its due second too.
        echo "iSec=$(date -d "@$due" +%-S)"
        # The program notes the time in its own file's modification time: one exec, no
        # shell, and nothing on an output the scheduler may capture.
        echo "sProgram=/usr/bin/touch"
        echo "sCommand Line=$TMP/due$i"
    done
} | "$REG" import

"$DAEMON" > "$TMP/out" &
PID=$!
sleep $((JOBS + 6))
: > "$TMP/latencies"
for i in $(seq 0 $((JOBS - 1))); do
    due=$(( base + 4 + i ))
    s=$(stat -c %.9Y "$TMP/due$i" 2>/dev/null || true)
    if [[ -z "$s" ]]; then
        echo "job $i: did not start"
        continue
    fi
    awk -v s="$s" -v d="$due" 'BEGIN {printf "%.1f\n", (s - d) * 1000}' | tee -a "$TMP/latencies" | sed "s/^/job $i: /; s/$/ ms after its due second/"
done
summarize jobs "no job started"
echo "(includes the exec of touch, which notes the time; load: $(cut -d' ' -f1-3 /proc/loadavg))"
