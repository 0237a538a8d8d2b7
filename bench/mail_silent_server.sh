#!/usr/bin/env bash
# An e-mail job sent by voltraned to a server that accepts and never answers, and a program
# job due 24 s later: how late the program starts (seconds from its due second to its
# "started ok" line), and how the send ends when the scheduler quits. Target: the program
# starts on its second (well under 1 s late).
# usage: bench/mail_silent_server.sh [VOLTRANED] [VOLTRANE-REG]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/headless.sh"

coproc SERVER { exec /usr/bin/python3 "$ROOT/tests/mail/fault_peer.py" nogreeting "$TMP/record"; }
read -r _ PORT <&"${SERVER[0]}"

E='Software\Tarnwick\Halvorn\Email'
C='Software\Tarnwick\Halvorn\Config'
"$REG" set "$E" sSMTPServer "127.0.0.1:$PORT"
"$REG" set "$E" sSMTPUserAddress bench@example.org
"$REG" set "$C" bLogEmails 1
"$REG" set "$C" bLogJobStarts 1
"$REG" set "$C" sLogFile "$TMP/voltrane.log"

job() { # name type epoch-second
    local K="Software\\Tarnwick\\Halvorn\\TimedJobs\\$1" H M S
    read -r H M S < <(date -d "@$3" '+%-H %-M %-S')
    "$REG" set "$K" sJobName "$1"
    "$REG" set "$K" iJobType "$2"
    "$REG" set "$K" iFrequency 1
    "$REG" set "$K" iHour "$H"
    "$REG" set "$K" iMin "$M"
    "$REG" set "$K" iSec "$S"
}
MAIL_DUE=$(( $(date +%s) + 3 ))
PROG_DUE=$(( MAIL_DUE + 24 ))
job Silent 6 "$MAIL_DUE"
"$REG" set 'Software\Tarnwick\Halvorn\TimedJobs\Silent' sEmailRecip0 ops@example.org
job Due 0 "$PROG_DUE"
"$REG" set 'Software\Tarnwick\Halvorn\TimedJobs\Due' sProgram /bin/true

"$DAEMON" > "$TMP/out" &
PID=$!
until grep -q 'Job: Due started ok' "$TMP/out" 2>/dev/null; do
    if (( $(date +%s) > PROG_DUE + 90 )); then echo "the program job never started"; exit 1; fi
    sleep 0.005
done
STARTED=$(date +%s.%N)
echo "program due during the send started: $(echo "$STARTED - $PROG_DUE" | bc -l | xargs printf '%.3f') s late (target: on its second)"
QUIT=$(date +%s.%N)
kill -TERM "$PID"
wait "$PID" || true
PID=""
echo "quit to exit:  $(echo "$(date +%s.%N) - $QUIT" | bc -l | xargs printf '%.3f') s"
grep -E 'Silent|Due|late' "$TMP/voltrane.log" | cut -c21- | sed 's/^/log: /'
kill "$SERVER_PID" 2>/dev/null || true
