#!/usr/bin/env bash
# Peak memory of one kolve-import run over a folder of daily logs, beside
# the run over a single one of them: the folder may cost no more than one
# mapped file over the single run. Both with one job: each further job holds
# a log of its own, so the folder then costs up to one file per job.
#   bench/import/folder-memory.sh BUILD_DIR [FILES] [ENTRIES_PER_FILE]
set -euo pipefail
BUILD=$(cd "${1:?usage: folder-memory.sh BUILD_DIR [FILES] [ENTRIES]}" && pwd)
FILES=${2:-30}
ENTRIES=${3:-200000}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/folder-memory-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/logs"

for i in $(seq 1 "$FILES"); do
    day=$(printf '2026-11-%02d' "$i")
    "$BUILD/bin/usagelog-gen" --out "$WORK/logs/$day.log" --entries "$ENTRIES" --seed "$i" \
        --farm "$WORK/farm.json" >/dev/null
done
log_bytes=$(stat -c %s "$WORK/logs/2026-11-01.log")

# Peak resident set in KiB and wall time of one import run.
measure() {
    local db=$1
    shift
    /usr/bin/time -f '%M %e' -o "$WORK/time" "$BUILD/bin/kolve-import" --report "List Visits" \
        --db "$db" --date 2026-11-30 --web http://portal --list "" --folder "" --type 3 \
        --farm "$WORK/farm.json" --init-db --quiet --jobs 1 "$@" >/dev/null
    cat "$WORK/time"
}

read -r single_kib single_s < <(measure "$WORK/single.db" --log "$WORK/logs/2026-11-01.log")
read -r folder_kib folder_s < <(measure "$WORK/folder.db" "$WORK/logs")
growth_kib=$((folder_kib - single_kib))
echo "files: $FILES x $ENTRIES entries ($((log_bytes / 1024)) KiB each)"
echo "single file: peak RSS ${single_kib} KiB, ${single_s} s"
echo "folder:      peak RSS ${folder_kib} KiB, ${folder_s} s"
echo "growth:      ${growth_kib} KiB (limit: one file, $((log_bytes / 1024)) KiB)"
if [ "$growth_kib" -gt $((log_bytes / 1024)) ]; then
    echo "folder-memory: peak memory grew beyond one mapped file" >&2
    exit 1
fi
