#!/usr/bin/env bash
# Load run of the service-status route through the whole chain: wrk on
# loopback -> GET /status-sefaz-cte of sefaz-monitor --server -> SOAP over
# HTTPS with a client certificate -> sefaz-sim. CONNECTIONS (default 16)
# connections, 2 wrk threads, DURATION seconds (default 20).
#   bench/status_load.sh [DURATION]
# Run ./dev build first. Everything lives in a temporary folder: a test PKI
# (made with openssl), the simulator's state, a copy of sefaz-monitor with
# replacement address tables beside it pointing at the simulator, the client
# certificate as certificados/BENCH.pfx. Port PORT (default 18090) must be free.
#
# Printed: requests/s, p50 and p99 latency, socket errors and non-2xx answers,
# CPU seconds used by each process during the run, resident memory of
# sefaz-monitor at start (listening, before any request), after one warm-up
# request and at the end.
#
# TLS handshakes. Every request builds its own dispatcher, engines and HTTPS
# client, so no connection to the simulator outlives a request; the TLS
# session does (one per client certificate), so after the first request a
# handshake resumes it. Two figures:
#  - handshakes per request under load: the simulator logs one line per TLS
#    handshake it completes ("TLS handshake N: new|resumed session") and one
#    per request; the two counts during the run are compared (the simulator
#    also answers the requests still in flight when wrk stops counting);
#  - share of a request's time spent in the handshake: curl, straight to the
#    simulator with the same client certificate, posts the same status
#    envelope REPEAT times on fresh connections (one curl per exchange) and
#    REPEAT times on one kept-alive connection; the difference of the mean
#    exchange times (curl's time_total)
#    is what the TCP connection and the TLS set-up add to one exchange (curl
#    is given the test CA alone: the program reads its trusted roots, the
#    system's plus DFE_CA_BUNDLE, once per process, so a fresh connection pays
#    the hand-shake only, not the load of the system bundle).
#    A fresh curl process pays start-up work of its own inside time_total
#    (the difference can exceed a whole request through the program); the
#    TLS set-up alone (time_appconnect - time_connect) is the closer figure.
#    Each is divided by the mean latency of one status request through
#    sefaz-monitor measured the same way without load (REPEAT sequential
#    requests). Under load the handshake competes for the same two cores, so
#    the share is measured unloaded on purpose: it is the part of the work,
#    not of the queueing.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
DURATION=${1:-20}
CONNECTIONS=${CONNECTIONS:-16}
PORT=${PORT:-18090}
REPEAT=${REPEAT:-30}
source "$ROOT/bench/lib/sim_setup.sh"
command -v wrk >/dev/null || { echo "wrk is missing (./dev deps installs it)" >&2; exit 1; }

make_pki
sim_start
app_start

URL="http://127.0.0.1:$PORT/status-sefaz-cte"
RSS_START=$(rss_kib "$APP_PID")
FIRST=$(curl -s "${HEADERS[@]}" "$URL")
case "$FIRST" in *'"cstat":"107"'*) ;; *) echo "unexpected answer: $FIRST" >&2; exit 1 ;; esac
RSS_WARM=$(rss_kib "$APP_PID")

# Unloaded latency of one request through the program.
API_MS=$(for _ in $(seq "$REPEAT"); do curl -s -o /dev/null -w '%{time_total}\n' "${HEADERS[@]}" "$URL"; done | mean)

# One status exchange straight to the simulator: fresh connections, then one
# kept-alive connection (its first exchange, which opens it, left out).
SIM_URL="https://127.0.0.1:$SIM_PORT/cte/CTeStatusServico"
cat >"$WORK/status.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?><soap12:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Header><cteCabecMsg xmlns="http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico"><cUF>35</cUF><versaoDados>3.00</versaoDados></cteCabecMsg></soap12:Header><soap12:Body><cteDadosMsg xmlns="http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico"><consStatServCte xmlns="http://www.portalfiscal.inf.br/cte" versao="3.00"><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServCte></cteDadosMsg></soap12:Body></soap12:Envelope>
EOF
# The program loads its trusted roots once per process; the curl tool gets the
# test CA alone, so that its fresh exchanges pay no trust-store load either.
SIM_CURL=(curl -s -o /dev/null --cacert "$WORK/pki/ca.pem" --cert "$WORK/pki/empresa.pem" --key "$WORK/pki/empresa.key"
  -H "Content-Type: application/soap+xml; charset=utf-8" --data-binary "@$WORK/status.xml")
FRESH_MS=$(for _ in $(seq "$REPEAT"); do "${SIM_CURL[@]}" -w '%{time_total}\n' "$SIM_URL"; done | mean)
HANDSHAKE_MS=$(handshake_ms "$SIM_URL" -H "Content-Type: application/soap+xml; charset=utf-8" \
  --data-binary "@$WORK/status.xml")
URLS=()
for _ in $(seq "$REPEAT"); do URLS+=(-o /dev/null "$SIM_URL"); done
"${SIM_CURL[@]}" -w '%{num_connects} %{time_total}\n' "$SIM_URL" "${URLS[@]}" >"$WORK/reused.txt"
# Exchanges that opened no connection (num_connects 0): all but the first.
REUSED_MS=$(awk '$1 == 0 {print $2}' "$WORK/reused.txt" | mean)
REUSED_N=$(awk '$1 == 0' "$WORK/reused.txt" | wc -l)

# The load run.
HS_BEFORE=$(handshakes) FULL_BEFORE=$(full_handshakes)
SIM_REQ_BEFORE=$(grep -Ec '^POST /cte/CTeStatusServico(V4)? ' "$WORK/sim.log" || true)
APP_CPU_BEFORE=$(cpu_ticks "$APP_PID")
SIM_CPU_BEFORE=$(cpu_ticks "$SIM_PID")
wrk -t2 -c"$CONNECTIONS" -d"${DURATION}s" --latency "${HEADERS[@]}" "$URL" >"$WORK/wrk.txt"
APP_CPU=$(($(cpu_ticks "$APP_PID") - APP_CPU_BEFORE))
SIM_CPU=$(($(cpu_ticks "$SIM_PID") - SIM_CPU_BEFORE))
HS_RUN=$(($(handshakes) - HS_BEFORE)) FULL_RUN=$(($(full_handshakes) - FULL_BEFORE))
SIM_REQ_RUN=$(($(grep -Ec '^POST /cte/CTeStatusServico(V4)? ' "$WORK/sim.log" || true) - SIM_REQ_BEFORE))
RSS_END=$(rss_kib "$APP_PID")
TICKS=$(getconf CLK_TCK)

# Requests/s, requests, p50 and p99 (ms), socket errors, non-2xx of the wrk report.
read -r RPS REQUESTS P50 P99 ERRORS NON2XX < <(awk '
  function ms(v) { if (v ~ /us$/) { sub(/us/, "", v); return v / 1000 } if (v ~ /ms$/) { sub(/ms/, "", v); return v }
                   if (v ~ /s$/) { sub(/s/, "", v); return v * 1000 } return v }
  /Requests\/sec/ {rps = $2}
  /requests in/ {req = $1}
  /^ +50%/ {p50 = ms($2)}
  /^ +99%/ {p99 = ms($2)}
  /Socket errors/ {gsub(/,/, ""); err = $4 + $6 + $8 + $10}
  /Non-2xx/ {non2xx = $NF}
  END {printf "%s %s %s %s %d %d\n", rps, req, p50, p99, err, non2xx}' "$WORK/wrk.txt")

echo "GET /status-sefaz-cte -> sefaz-monitor -> HTTPS -> sefaz-sim; $CONNECTIONS connections, ${DURATION} s"
printf "requests/s %s   requests %s   p50 %s ms   p99 %s ms   socket errors %s   non-2xx %s\n" \
  "$RPS" "$REQUESTS" "$P50" "$P99" "$ERRORS" "$NON2XX"
awk -v h="$HS_RUN" -v f="$FULL_RUN" -v s="$SIM_REQ_RUN" 'BEGIN {
  printf "simulator during the run: %d status requests, %d TLS handshakes (%.2f per request), full %d (%.3f per request; the others resumed)\n", s, h, s ? h / s : 0, f, s ? f / s : 0 }'
awk -v a="$APP_CPU" -v s="$SIM_CPU" -v t="$TICKS" -v d="$DURATION" 'BEGIN {
  printf "CPU during the run: sefaz-monitor %.1f s, sefaz-sim %.1f s (of %d s x 2 cores)\n", a / t, s / t, d }'
awk -v api="$API_MS" -v fresh="$FRESH_MS" -v reused="$REUSED_MS" -v hs="$HANDSHAKE_MS" -v n="$REPEAT" -v c="$REUSED_N" 'BEGIN {
  printf "unloaded, means of %d: one request through sefaz-monitor %.2f ms\n", n, api
  printf "  one exchange with the simulator: %.2f ms on a fresh connection, %.2f ms on a kept-alive one (%d reused)\n", fresh, reused, c
  printf "  TLS set-up of a fresh connection (handshake): %.2f ms\n", hs
  printf "share of a request spent connecting to the simulator: %.0f%% ((fresh - kept-alive) / request)\n", 100 * (fresh - reused) / api
  printf "share of a request spent in the TLS set-up: %.0f%% (TLS set-up / request; paid on full hand-shakes only)\n", 100 * hs / api }'
echo "sefaz-monitor resident memory: ${RSS_START} KiB listening, ${RSS_WARM} KiB after one request, ${RSS_END} KiB at the end"
