#!/usr/bin/env bash
# Measures voltraned idle with a full queue: CPU time over 120 s and wake-ups per second
# (voluntary context switches of all its threads), with cron's beside it when cron runs.
# Usage: bench/idle_cpu.sh [path/to/voltraned] [path/to/voltrane-reg] [seconds]
set -euo pipefail
source "$(dirname "$0")/headless.sh"
SECONDS_TO_RUN="${3:-120}"

# 256 jobs due today that never start while we measure: fixed times at 23:59 (or 00:01 when
# it is that late), listed minutes and times of another hour, every and after a million minutes.
HOUR=$(( 10#$(date +%H) >= 23 ? 0 : 23 ))
{
    echo "Halvorn registry export 1"
    for i in $(seq 0 255); do
        kind=$(( i % 5 ))
        echo "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Job $i]"
        echo "sJobName=Job $i"
        echo "iJobType=0"
        echo "iFrequency=1"
        echo "iHour=$HOUR"
        echo "iMin=59"
        echo "sProgram=/bin/true"
        echo "iCustomTimeType=$kind"
        if [[ $kind -eq 1 || $kind -eq 2 ]]; then
            for n in $(seq 0 24); do
                if [[ $kind -eq 1 ]]; then echo "sCustomTime$n=$(( (10#$(date +%M) + 59) % 60 ))"
                else printf 'sCustomTime%d=%02d:%02d:00\n' "$n" "$HOUR" "$n"; fi
            done
        fi
        if [[ $kind -ge 3 ]]; then echo "iCustomTimeHourMin=1000000"; fi
    done
} | "$REG" import

"$DAEMON" > "$TMP/out" &
PID=$!
sleep 2
read -r _ _ _ _ _ _ _ _ _ _ _ _ _ ut0 st0 _ < "/proc/$PID/stat"
switches() { cat "/proc/$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'; }
CRON=$(pgrep -x cron | head -1 || true)
sw0=$(switches "$PID")
[[ -n "$CRON" ]] && cron0=$(switches "$CRON")
sleep "$SECONDS_TO_RUN"
read -r _ _ _ _ _ _ _ _ _ _ _ _ _ ut1 st1 _ < "/proc/$PID/stat"
sw1=$(switches "$PID")
[[ -n "$CRON" ]] && cron1=$(switches "$CRON")
HZ=$(getconf CLK_TCK)
cpu_ms=$(( ( (ut1 + st1) - (ut0 + st0) ) * 1000 / HZ ))
echo "queued: $(grep -o 'There are [0-9]* jobs' "$TMP/out" | head -1)"
echo "CPU over ${SECONDS_TO_RUN} s: ${cpu_ms} ms = $(awk "BEGIN {printf \"%.3f\", $cpu_ms / ($SECONDS_TO_RUN * 10)}") % of one core"
echo "wake-ups per second: $(awk "BEGIN {printf \"%.2f\", ($sw1 - $sw0) / $SECONDS_TO_RUN}")"
echo "threads: $(ls "/proc/$PID/task" | wc -l)"
if [[ -n "$CRON" ]]; then
    echo "cron's wake-ups per second: $(awk "BEGIN {printf \"%.3f\", ($cron1 - $cron0) / $SECONDS_TO_RUN}")"
else
    echo "(cron is not running here: no comparison)"
fi
