#!/usr/bin/env bash
# Peak resident memory of voltraned sending a 200 MiB attachment, by SMTP to a loopback
# server and through the system mail program (a script that reads its input to the end):
# the peak (VmHWM) above the scheduler's resident size just before the send.
# Target: at most 64 MiB above idle for both.
# usage: bench/mail_rss.sh [VOLTRANED] [VOLTRANE-REG]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/headless.sh"

head -c $((200 * 1024 * 1024)) /dev/urandom > "$TMP/big.bin"
mkdir -p "$TMP/in"
coproc SERVER { exec /usr/bin/python3 "$ROOT/tests/mail/smtp_server.py" "$TMP/in" --size 0; }
read -r _ PORT <&"${SERVER[0]}"
printf '#!/bin/sh\ncat > /dev/null\n' > "$TMP/sendmail"
chmod 700 "$TMP/sendmail"

E='Software\Tarnwick\Halvorn\Email'
C='Software\Tarnwick\Halvorn\Config'
"$REG" set "$E" sSMTPServer "127.0.0.1:$PORT"
"$REG" set "$E" sSMTPUserAddress bench@example.org
"$REG" set "$E" sSendmailCommand "$TMP/sendmail -t -oi"
"$REG" set "$C" bLogEmails 1
"$REG" set "$C" sLogFile "$TMP/voltrane.log"

kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
for VIA in 1 0; do
    NAME=$([[ $VIA == 1 ]] && echo SMTP || echo program)
    K="Software\\Tarnwick\\Halvorn\\TimedJobs\\Big $NAME"
    DUE=$(( $(date +%s) + 4 ))
    read -r H M S < <(date -d "@$DUE" '+%-H %-M %-S')
    "$REG" set "$K" sJobName "Big $NAME"
    "$REG" set "$K" iJobType 6
    "$REG" set "$K" iFrequency 1
    "$REG" set "$K" iHour "$H"
    "$REG" set "$K" iMin "$M"
    "$REG" set "$K" iSec "$S"
    "$REG" set "$K" bEmailSMTP "$VIA"
    "$REG" set "$K" sEmailRecip0 ops@example.org
    "$REG" set "$K" sEmailFile0 "$TMP/big.bin"
    "$DAEMON" > /dev/null &
    PID=$!
    while (( $(date +%s) < DUE - 1 )); do sleep 0.05; done
    IDLE=$(kb "$PID" VmRSS)
    until grep -q "Email job: Big $NAME (" "$TMP/voltrane.log" 2>/dev/null; do sleep 0.1; done
    PEAK=$(kb "$PID" VmHWM)
    echo "$NAME: idle $((IDLE / 1024)) MiB, peak $((PEAK / 1024)) MiB, above idle $(((PEAK - IDLE) / 1024)) MiB (target 64 MiB); $(grep -o "Email job: Big $NAME ([a-z]*)" "$TMP/voltrane.log")"
    kill -TERM "$PID"
    wait "$PID" || true
    PID=""
    "$REG" delete "$K" > /dev/null 2>&1 || true
done
kill "$SERVER_PID" 2>/dev/null || true
