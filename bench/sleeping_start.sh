#!/usr/bin/env bash
# A start after a long sleep: one job, nothing else, due WAIT seconds after voltraned started
# (default 150), so the engine's timer sleeps from one minute change to the next and then to
# the job's second. Prints how long after its due second the job's program ran, for RUNS
# jobs, each on a scheduler of its own.
# Usage: bench/sleeping_start.sh [path/to/voltraned] [path/to/voltrane-reg]
#   WAIT=<seconds> RUNS=<jobs, one after another> in the environment.
set -euo pipefail
source "$(dirname "$0")/headless.sh"
WAIT="${WAIT:-150}"
RUNS="${RUNS:-1}"

: > "$TMP/latencies"
for i in $(seq 0 $((RUNS - 1))); do
    due=$(( $(date +%s) + WAIT ))
    {
        echo "Halvorn registry export 1"
        echo "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Sleeper]"
        echo "sJobName=Sleeper"
        echo "iFrequency=1"
        echo "iHour=$(date -d "@$due" +%-H)"
        echo "iMin=$(date -d "@$due" +%-M)"
        echo "iSec=$(date -d "@$due" +%-S)"
        # The program notes the time in its own file's modification time, as
        # bench/start_latency.sh does: one exec, no shell (the file time lags the clock by
        # up to the kernel's tick).
        echo "sProgram=/usr/bin/touch"
        echo "sCommand Line=$TMP/ran$i"
    } | "$REG" import
    "$DAEMON" > "$TMP/out$i" 2>&1 &
    PID=$!
    sleep $((WAIT + 3))
    kill "$PID"
    wait "$PID" 2>/dev/null || true
    PID=""
    s=$(stat -c %.9Y "$TMP/ran$i" 2>/dev/null || true)
    if [[ -z "$s" ]]; then
        echo "job $i: did not start"
        continue
    fi
    awk -v s="$s" -v d="$due" 'BEGIN {printf "%.1f\n", (s - d) * 1000}' \
        | tee -a "$TMP/latencies" | sed "s/^/job $i: started /; s/$/ ms after its due second/"
done
summarize jobs "no job started"
echo "(includes the exec of touch, which notes the time; load: $(cut -d' ' -f1-3 /proc/loadavg))"
