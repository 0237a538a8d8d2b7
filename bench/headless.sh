# Shared by the headless benchmarks: the programs, and a temporary profile for one run.
# shellcheck shell=bash
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DAEMON="${1:-$ROOT/build/release/src/app/voltraned/voltraned}"
REG="${2:-$ROOT/build/release/src/app/voltrane-reg/voltrane-reg}"

TMP="$(mktemp -d)"
PID=""
trap '[[ -n "$PID" ]] && kill "$PID" 2>/dev/null; rm -rf "$TMP"' EXIT
export HALVORN_REGISTRY="$TMP/registry.db" XDG_STATE_HOME="$TMP/state" XDG_RUNTIME_DIR="$TMP/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# summarize WHAT NONE: the count, median and maximum of the figures in $TMP/latencies, e.g.
# "jobs: 20  median: 3.8 ms  max: 4.4 ms"; NONE is said (and the script fails) without any.
summarize() {
    sort -n "$TMP/latencies" | awk -v what="$1" -v none="$2" '{v[NR] = $1} END {
        if (NR == 0) { print none; exit 1 }
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s: %d  median: %.1f ms  max: %.1f ms\n", what, NR, m, v[NR] }'
}
