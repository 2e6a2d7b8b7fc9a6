#!/usr/bin/env bash
# What kolve-import --follow costs while the log it follows is idle (CPU
# share from /proc/PID/stat over a span of seconds: the goal is under 1 %),
# and whether its memory stays flat while a log is fed entry by entry (the
# resident set after the first and after the second half of the entries).
#   bench/import/follow-idle.sh BUILD_DIR [IDLE_SECONDS] [ENTRIES]
set -euo pipefail
BUILD=$(cd "${1:?usage: follow-idle.sh BUILD_DIR [IDLE_SECONDS] [ENTRIES]}" && pwd)
IDLE=${2:-30}
ENTRIES=${3:-200}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/follow-idle-XXXXXX")
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/logs"

"$BUILD/bin/usagelog-gen" --out "$WORK/logs/usage.log" --entries 200000 --seed 1 \
    --farm "$WORK/farm.json" >/dev/null
"$BUILD/bin/usagelog-gen" --out "$WORK/feed.log" --entries 2000 --seed 2 >/dev/null
"$BUILD/bin/kolve-import" --follow --report "List Visits" --db "$WORK/report.db" \
    --date 2026-11-30 --web http://portal --list "" --folder "" --type 3 \
    --farm "$WORK/farm.json" --init-db --quiet "$WORK/logs" >"$WORK/out" 2>"$WORK/err" &
pid=$!

# The first import done: its line is out.
for _ in $(seq 1 600); do
    [ -s "$WORK/out" ] && break
    sleep 0.1
done
[ -s "$WORK/out" ] || { echo "follow-idle: no first import" >&2; cat "$WORK/err" >&2; exit 1; }
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
sleep "$IDLE"
used=$(($(ticks) - start_ticks))
elapsed_ns=$(($(date +%s%N) - start_ns))
share=$(awk -v t="$used" -v hz="$hz" -v ns="$elapsed_ns" 'BEGIN {printf "%.3f", 100 * t / hz / (ns / 1e9)}')
echo "idle: ${used} ticks (1/${hz} s) in $((elapsed_ns / 1000000)) ms: ${share} % CPU (goal: under 1 %)"

# Whole entries, one at a time, each its own import.
rss_start=$(rss_kib)
offset=0
feed() {
    local i length
    for ((i = 0; i < $1; i++)); do
        # TotalLength, little-endian at byte 6 of the entry.
        length=$(od -An -tu2 -j $((offset + 6)) -N2 "$WORK/feed.log" | tr -d ' ')
        dd if="$WORK/feed.log" iflag=skip_bytes,count_bytes skip="$offset" count="$length" \
            status=none >>"$WORK/logs/usage.log"
        offset=$((offset + length))
        sleep 0.3
    done
}
feed $((ENTRIES / 2))
rss_half=$(rss_kib)
feed $((ENTRIES - ENTRIES / 2))
sleep 1
rss_end=$(rss_kib)
imports=$(($(wc -l <"$WORK/out") - 1))
echo "fed: $ENTRIES entries one at a time, $imports imports that added rows"
echo "resident set: ${rss_start} KiB before, ${rss_half} KiB half-way, ${rss_end} KiB after"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
echo "stopped by SIGTERM: status $status"
if awk -v s="$share" 'BEGIN {exit !(s >= 1)}'; then
    echo "follow-idle: idle CPU share ${share} % is not under 1 %" >&2
    exit 1
fi
