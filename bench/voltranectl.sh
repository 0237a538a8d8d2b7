#!/usr/bin/env bash
# voltranectl against 1,000 jobs: the wall time of `voltranectl list`, with a scheduler
# (voltraned on a session bus of the script's own) and without one (the files), and the
# time from a RunJob call on the bus to the start of the job's program.
# Usage: bench/voltranectl.sh [path/to/voltraned] [path/to/voltrane-reg] [path/to/voltranectl]
# Needs dbus-daemon and Debian's python3-dbus (for the RunJob timing).
set -euo pipefail
source "$(dirname "$0")/headless.sh"
CTL="${3:-$ROOT/build/release/src/app/voltranectl/voltranectl}"
JOBS=1000
RUNS=20

# A mix of schedules, as a real list would hold them; a tenth of them due today, as today's
# queue holds 256 jobs at most.
today=$(date +%-d)
other1=$(( today % 28 + 1 )); other2=$(( (today + 3) % 28 + 1 ))
{
    echo "Halvorn registry export 1"
    for i in $(seq 0 $((JOBS - 1))); do
        echo "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Job $i]"
        echo "sJobName=Job $i"
        if (( i % 10 == 0 )); then
            echo "iFrequency=1"; echo "iHour=$((i % 24))"; echo "iMin=$((i % 60))"
        elif (( i % 10 < 6 )); then
            echo "iFrequency=6"; echo "sFreq0=$other1"; echo "sFreq1=$other2"; echo "iHour=$((i % 24))"
        else
            echo "iFrequency=6"; echo "sFreq0=$other2"; echo "iCustomTimeType=3"; echo "iCustomTimeHourMin=$((i % 59 + 1))"
        fi
        echo "sProgram=/bin/true"
    done
    echo "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Marker]"
    echo "sJobName=Marker"
    echo "iCustomTimeType=-1"
    echo "sProgram=/bin/sh"
    echo "sCommand Line=-c 'date +%25s.%25N >> $TMP/started'"
} | "$REG" import

# The processor time (user + system, in clock ticks) of process $1 so far.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# time_list LABEL [COMMAND]: the wall time of RUNS runs of `voltranectl list`, then the
# processor time they took (the client's own, and the scheduler's while it answered): on a
# loaded machine the wall time says more about the load than about the program. COMMAND,
# when given, runs before each list, untimed.
time_list() {
    : > "$TMP/latencies"
    : > "$TMP/cpu"
    local before=0
    [[ -n "$PID" ]] && before=$(ticks "$PID")
    for i in $(seq "$RUNS"); do
        [[ -n "${2:-}" ]] && $2 "$i"
        start=$(date +%s%N)
        /usr/bin/time -f "%U %S" -a -o "$TMP/cpu" "$CTL" list --all > "$TMP/list"
        end=$(date +%s%N)
        awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f\n", (b - a) / 1e6}' >> "$TMP/latencies"
    done
    grep -q "Job 999" "$TMP/list" || { echo "the list lacks a job" >&2; exit 1; }
    summarize "$1: runs" "no run"
    local server=0
    [[ -n "$PID" ]] && server=$(( $(ticks "$PID") - before ))
    awk -v runs="$RUNS" -v server="$server" -v hz="$(getconf CLK_TCK)" '{ cpu += $1 + $2 } END {
        printf "processor time per run: voltranectl %.1f ms, scheduler %.1f ms\n", cpu * 1000 / runs, server * 1000 / hz / runs }' "$TMP/cpu"
}

cat > "$TMP/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$TMP</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$TMP/bus.conf" --print-address=1 --nofork > "$TMP/address" &
BUS=$!
trap 'kill $BUS 2>/dev/null; [[ -n "$PID" ]] && kill "$PID" 2>/dev/null; rm -rf "$TMP"' EXIT
for _ in $(seq 50); do [[ -s "$TMP/address" ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$TMP/address")"

echo "== voltranectl list over $JOBS jobs, no scheduler (the files)"
time_list "files"

"$DAEMON" > "$TMP/out" &
PID=$!
for _ in $(seq 100); do "$CTL" status > /dev/null 2>&1 && break; sleep 0.1; done
echo "== voltranectl list over $JOBS jobs, voltraned running"
time_list "scheduler"

# Another program's write (as each start's run status is one) makes the scheduler read the
# jobs again for the next list.
write_a_value() { "$REG" set 'Software\Tarnwick\Halvorn\TimedJobs\Job 7' sDescription "write $1" > /dev/null; }
echo "== voltranectl list over $JOBS jobs, voltraned running, each list after a write to the registry"
time_list "scheduler after a write" write_a_value

echo "== RunJob to the program's start"
SERVICE=$("$CTL" --json status | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["bus_name"])')
: > "$TMP/latencies"
for i in $(seq "$RUNS"); do
    /usr/bin/python3 - "$SERVICE" "$TMP/called" <<'PY'
import sys, time, dbus
bus = dbus.SessionBus()
scheduler = bus.get_object(sys.argv[1], "/org/halvorn/Scheduler1")
run = scheduler.get_dbus_method("RunJob", "org.halvorn.Scheduler1")
called = time.time()
run("Marker")
open(sys.argv[2], "w").write("%.6f\n" % called)
PY
    for _ in $(seq 100); do [[ $(wc -l < "$TMP/started" 2>/dev/null || echo 0) -ge $i ]] && break; sleep 0.05; done
    started=$(tail -1 "$TMP/started")
    awk -v a="$(cat "$TMP/called")" -v b="$started" 'BEGIN {printf "%.1f\n", (b - a) * 1000}' >> "$TMP/latencies"
    sleep 0.3
done
summarize "RunJob: starts" "no start"
echo "(the start includes the exec of /bin/sh and date, which note the time; load: $(cut -d' ' -f1-3 /proc/loadavg))"
