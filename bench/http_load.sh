#!/usr/bin/env bash
# Load test of the HTTP service against a minimal asynchronous Boost.Beast
# server, in one run: wrk on loopback, 2 threads, 32 connections, DURATION
# seconds (default 10) against GET /test of sefaz-monitor --server with kept-
# alive connections (wrk's way), again with "Connection: close" on every
# request (a connection per request), then the same two against
# bench/minimal_beast_server. Prints requests/s, p99 latency, errors and
# non-2xx answers of each, the ratios, and the server's resident memory at the
# start and end of its runs.
#   bench/http_load.sh [DURATION]
# Run ./dev build first (builds build/bin/sefaz-monitor and build/bench/*).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
DURATION=${1:-10}
PORT_OURS=${PORT_OURS:-18080}
PORT_MIN=${PORT_MIN:-18081}
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

wait_port() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/test" && return 0
    sleep 0.1
  done
  echo "server on port $1 did not start" >&2
  exit 1
}

rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

# Requests/s, p99 (ms), socket errors, non-2xx answers of one wrk report.
summarise() {
  awk '
    /Requests\/sec/ {rps = $2}
    /^ +99%/ {v = $2; if (v ~ /us$/) {sub(/us/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms/, "", v)} else if (v ~ /s$/) {sub(/s/, "", v); v *= 1000} p99 = v}
    /Socket errors/ {gsub(/,/, ""); err = $4 + $6 + $8 + $10}
    /Non-2xx/ {non2xx = $NF}
    END {printf "%s %s %d %d\n", rps, p99, err, non2xx}' "$1"
}

run_wrk() { local name=$1; shift; wrk -t2 -c32 -d"${DURATION}s" --latency "$@" >"$WORK/$name.txt"; }

# Our server: the access log goes to a file, as in production it goes to a console.
(cd "$WORK" && exec "$ROOT/build/bin/sefaz-monitor" --server --port "$PORT_OURS" >"$WORK/ours.log" 2>&1) &
PIDS+=($!)
OURS_PID=$!
wait_port "$PORT_OURS"
RSS_START=$(rss_kib "$OURS_PID")
run_wrk ours "http://127.0.0.1:$PORT_OURS/test"
RSS_END=$(rss_kib "$OURS_PID")
run_wrk close -H "Connection: close" "http://127.0.0.1:$PORT_OURS/test"
RSS_CLOSE=$(rss_kib "$OURS_PID")
curl -s "http://127.0.0.1:$PORT_OURS/stop" >/dev/null || true

"$ROOT/build/bench/minimal_beast_server" "$PORT_MIN" &
PIDS+=($!)
wait_port "$PORT_MIN"
run_wrk minimal "http://127.0.0.1:$PORT_MIN/test"
run_wrk minimal_close -H "Connection: close" "http://127.0.0.1:$PORT_MIN/test"

read -r OURS_RPS OURS_P99 OURS_ERR OURS_NON2XX < <(summarise "$WORK/ours.txt")
read -r CLOSE_RPS CLOSE_P99 CLOSE_ERR CLOSE_NON2XX < <(summarise "$WORK/close.txt")
read -r MIN_RPS MIN_P99 MIN_ERR MIN_NON2XX < <(summarise "$WORK/minimal.txt")
read -r MINC_RPS MINC_P99 MINC_ERR MINC_NON2XX < <(summarise "$WORK/minimal_close.txt")
printf "%-22s %12s %10s %8s %8s\n" server requests/s p99_ms errors non2xx
printf "%-22s %12s %10s %8s %8s\n" sefaz-monitor "$OURS_RPS" "$OURS_P99" "$OURS_ERR" "$OURS_NON2XX"
printf "%-22s %12s %10s %8s %8s\n" "sefaz-monitor, close" "$CLOSE_RPS" "$CLOSE_P99" "$CLOSE_ERR" "$CLOSE_NON2XX"
printf "%-22s %12s %10s %8s %8s\n" minimal_beast_server "$MIN_RPS" "$MIN_P99" "$MIN_ERR" "$MIN_NON2XX"
printf "%-22s %12s %10s %8s %8s\n" "minimal, close" "$MINC_RPS" "$MINC_P99" "$MINC_ERR" "$MINC_NON2XX"
awk -v a="$OURS_RPS" -v b="$MIN_RPS" 'BEGIN {printf "ratio (ours / minimal, kept alive): %.2f  (goal >= 0.6, p99 < 20 ms)\n", a / b}'
awk -v a="$CLOSE_RPS" -v b="$MINC_RPS" 'BEGIN {printf "ratio (ours / minimal, Connection: close): %.2f\n", a / b}'
echo "sefaz-monitor resident memory: ${RSS_START} KiB at start, ${RSS_END} KiB after ${DURATION} s kept alive, ${RSS_CLOSE} KiB after the closing run"
