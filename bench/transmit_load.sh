#!/usr/bin/env bash
# Load run of CT-e transmission through the whole chain: curl on loopback ->
# POST /transmite-cte of sefaz-monitor --server ("X-Versao-Protocolo: 2", the
# CT-e XML as body) -> signing, schema validation, batch -> SOAP over HTTPS
# with a client certificate -> sefaz-sim (normal profile: the batch is
# answered 104 with the protocol at once, no receipt polling).
# In the same run, layout 4.00: each CT-e alone to the synchronous reception
# (CTeRecepcaoSinc, GZip + Base64, one round trip per document instead of
# submission + receipt); the ratio of documents per second 4.00 / 3.00 is
# printed last (goal >= 1.3, no error).
#   bench/transmit_load.sh [DOCUMENTS]
# DOCUMENTS (default 200) transmissions of each layout, CLIENTS (default 8) at
# a time, from one curl process (--parallel). Every document is a sample CT-e
# (3.00 unsigned, 4.00 signed with a test certificate) with the emitter's CNPJ
# replaced by the bench certificate's and its own <nCT> (the writer recomputes
# the access key from the fields and the program signs again). Run ./dev
# build first; the set-up (test PKI, simulator, program) is bench/lib/sim_setup.sh.
#
# Printed: documents/s (DOCUMENTS over the wall time of the whole run), p50 and
# p99 of the request times (curl's time_total), errors (an answer other than
# HTTP 200 with cStat 100 in the JSON), CPU seconds of each process during the
# run, TLS hand-shakes per transmission counted in the simulator's log.
#
# Time split of one transmission. The mean request time under load is split
# into: signing and schema validation of a CT-e (bench/sign_validate's
# BM_AssinarCTe and BM_ValidarSchemaCTe, run in the same session, one core,
# nothing else running), the TLS set-up of a fresh connection to the
# simulator (curl, time_appconnect - time_connect, unloaded, as status_load.sh
# measures it) times the hand-shakes per transmission, and the rest: waiting
# (for one of the two cores shared by 8 requests, the simulator and the curl
# clients; for the simulator's answer) plus the program's other work
# (parsing, regenerating the XML from the model, writing the files). The
# first three are unloaded costs of one core each; under load they take
# longer, so the rest is an upper bound of the waiting.
#
# Batch numbers: the second ("yyyymmddhhnnss") plus one digit 0-8, distinct
# in one process (the exchange files are named by them); past nine batches in
# a second the following seconds' numbers are given out ahead, so the number
# never makes a transmission wait.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
DOCUMENTS=${1:-200}
CLIENTS=${CLIENTS:-8}
PORT=${PORT:-18091}
REPEAT=${REPEAT:-30}
source "$ROOT/bench/lib/sim_setup.sh"

make_pki
sim_start
app_start

# The documents of a layout: numbers FIRST.. (FIRST - 1 is the warm-up) from
# a template with the emitter's CNPJ replaced, in "$WORK/$RUN/docs".
#   documents RUN TEMPLATE CNPJ_IN_TEMPLATE NCT_IN_TEMPLATE FIRST
documents() {
  local run=$1 template=$2 cnpj_in=$3 nct=$4 first=$5 n
  mkdir -p "$WORK/$run/docs" "$WORK/$run/out"
  sed "s/$cnpj_in/$CNPJ/g" "$template" >"$WORK/$run/cte.xml"
  grep -q "<nCT>$nct</nCT>" "$WORK/$run/cte.xml" || { echo "$template has no <nCT>$nct</nCT>" >&2; exit 1; }
  for n in $(seq $((first - 1)) $((first - 1 + DOCUMENTS))); do
    sed "s|<nCT>$nct</nCT>|<nCT>$n</nCT>|" "$WORK/$run/cte.xml" >"$WORK/$run/docs/$n.xml"
  done
}
documents v300 "$SHARED/samples/cte-rodoviario-nao-assinado.xml" 78408960000182 4 1000
# Layout 4.00: the signed sample (the program signs it again with the bench
# certificate), each document alone to the synchronous reception.
documents v400 "$SHARED/samples/v4/cte57_v4.00_rtc_signed_testcert.xml" 12ABC34501DE35 1234 3000

URL="http://127.0.0.1:$PORT/transmite-cte"
# A curl configuration posting the documents of RUN numbered $2 to $3, one
# transfer each: the answer in "$WORK/RUN/out/N.json", "N status time_total" written.
transfers() {
  local run=$1 n
  for n in $(seq "$2" "$3"); do
    [ "$n" = "$2" ] || echo next
    cat <<CFG
url = "$URL"
request = "POST"
header = "X-Token-Emissor: BENCH"
header = "X-UF-Emissor: SP"
header = "X-Tipo-Ambiente: 2"
header = "X-Versao-Protocolo: 2"
header = "Content-Type: application/xml"
data-binary = "@$WORK/$run/docs/$n.xml"
output = "$WORK/$run/out/$n.json"
write-out = "$n %{http_code} %{time_total}\\n"
CFG
  done
}
accepted() { grep -qi '"cstat":"100"' "$WORK/$1/out/$2.json"; }

# The load run of RUN from FIRST: one curl process keeps CLIENTS transfers
# going at a time (a process per request would spend more CPU starting up
# than the program spends transmitting, on the same two cores). Sets START,
# END, DONE, ERRORS, the CPU ticks of both processes and the hand-shakes.
#   load RUN FIRST
load() {
  local run=$1 first=$2 n code _
  transfers "$run" $((first - 1)) $((first - 1)) >"$WORK/$run/warmup.cfg"
  curl -s -K "$WORK/$run/warmup.cfg" >/dev/null
  accepted "$run" $((first - 1)) ||
    { echo "unexpected answer to the warm-up: $(head -c 600 "$WORK/$run/out/$((first - 1)).json")" >&2; exit 1; }
  transfers "$run" "$first" $((first - 1 + DOCUMENTS)) >"$WORK/$run/load.cfg"
  HS_BEFORE=$(handshakes) FULL_BEFORE=$(full_handshakes)
  APP_CPU_BEFORE=$(cpu_ticks "$APP_PID")
  SIM_CPU_BEFORE=$(cpu_ticks "$SIM_PID")
  START=$(date +%s.%N)
  curl --no-progress-meter --parallel --parallel-immediate --parallel-max "$CLIENTS" -K "$WORK/$run/load.cfg" \
    >"$WORK/$run/times.txt"
  END=$(date +%s.%N)
  APP_CPU=$(($(cpu_ticks "$APP_PID") - APP_CPU_BEFORE))
  SIM_CPU=$(($(cpu_ticks "$SIM_PID") - SIM_CPU_BEFORE))
  HS_RUN=$(($(handshakes) - HS_BEFORE)) FULL_RUN=$(($(full_handshakes) - FULL_BEFORE))
  ERRORS=0
  while read -r n code _; do
    if [ "$code" != 200 ] || ! accepted "$run" "$n"; then
      ERRORS=$((ERRORS + 1))
      [ "$ERRORS" -le 3 ] && echo "$run document $n: HTTP $code $(head -c 300 "$WORK/$run/out/$n.json")" >&2
    fi
  done <"$WORK/$run/times.txt"
  DONE=$(wc -l <"$WORK/$run/times.txt")
}
TICKS=$(getconf CLK_TCK)

# Layout 4.00 first, then 3.00, on the same program and simulator.
load v400 3000
START400=$START END400=$END DONE400=$DONE ERRORS400=$ERRORS APP_CPU400=$APP_CPU HS400=$HS_RUN FULL400=$FULL_RUN
cp "$WORK/v400/times.txt" "$WORK/times400.txt"
load v300 1000
cp "$WORK/v300/times.txt" "$WORK/times.txt"

# Unloaded costs of the pieces, in this session.
cmake --build "$ROOT/build" --target sign_validate >/dev/null
SEFAZ_SHARED="$SHARED" "$ROOT/build/bench/sign_validate" --benchmark_filter='CTe' --benchmark_min_time=1 \
  --benchmark_format=json >"$WORK/sign.json"
read -r SIGN_MS VALIDATE_MS < <(python3 - "$WORK/sign.json" <<'PY'
import json, sys
runs = {b["name"]: b["items_per_second"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
print(f"{1000 / runs['BM_AssinarCTe']:.3f} {1000 / runs['BM_ValidarSchemaCTe']:.3f}")
PY
)
SIM_URL="https://127.0.0.1:$SIM_PORT/cte/CTeStatusServico"
cat >"$WORK/status.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?><soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Header><cteCabecMsg xmlns="http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico"><cUF>35</cUF><versaoDados>3.00</versaoDados></cteCabecMsg></soap12:Header><soap12:Body><cteDadosMsg xmlns="http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico"><consStatServCte xmlns="http://www.portalfiscal.inf.br/cte" versao="3.00"><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServCte></cteDadosMsg></soap12:Body></soap12:Envelope>
XML
HANDSHAKE_MS=$(handshake_ms "$SIM_URL" -H "Content-Type: application/soap+xml; charset=utf-8" \
  --data-binary "@$WORK/status.xml")

echo "POST /transmite-cte -> sefaz-monitor -> HTTPS -> sefaz-sim (104 at once); $DONE documents, $CLIENTS clients"
awk -v start="$START" -v end="$END" -v n="$DONE" -v err="$ERRORS" '{print $3}' "$WORK/times.txt" | sort -n | awk \
  -v start="$START" -v end="$END" -v n="$DONE" -v err="$ERRORS" '
  {t[NR] = $1 * 1000; s += $1 * 1000}
  END {
    p50 = t[int((NR - 1) * 0.50) + 1]; p99 = t[int((NR - 1) * 0.99) + 1]
    printf "documents/s %.1f   wall %.2f s   p50 %.0f ms   p99 %.0f ms   mean %.0f ms   errors %d\n",
      n / (end - start), end - start, p50, p99, s / NR, err
    print s / NR > "/dev/stderr"
  }' 2>"$WORK/mean.txt"
MEAN_MS=$(cat "$WORK/mean.txt")
awk -v a="$APP_CPU" -v s="$SIM_CPU" -v t="$TICKS" -v n="$DONE" -v w="$(echo "$END - $START" | bc)" 'BEGIN {
  printf "CPU during the run: sefaz-monitor %.1f s (%.1f ms/document), sefaz-sim %.1f s (of %.1f s x 2 cores)\n",
    a / t, 1000 * a / t / n, s / t, w }'
awk -v h="$HS_RUN" -v f="$FULL_RUN" -v n="$DONE" -v mean="$MEAN_MS" -v sign="$SIGN_MS" -v val="$VALIDATE_MS" -v hs="$HANDSHAKE_MS" 'BEGIN {
  per = n ? h / n : 0
  full = n ? f / n : 0
  tls = full * hs
  rest = mean - sign - val - tls
  printf "TLS hand-shakes in the simulator: %d (%.2f per transmission), of which full %d (%.3f per transmission; the others resumed)\n", h, per, f, full
  printf "split of the mean request (%.1f ms):\n", mean
  printf "  signing     %6.2f ms  %5.1f%%  (BM_AssinarCTe, unloaded)\n", sign, 100 * sign / mean
  printf "  validation  %6.2f ms  %5.1f%%  (BM_ValidarSchemaCTe, unloaded)\n", val, 100 * val / mean
  printf "  TLS         %6.2f ms  %5.1f%%  (%.2f ms per full hand-shake, unloaded)\n", tls, 100 * tls / mean, hs
  printf "  the rest    %6.2f ms  %5.1f%%  (waiting for a core and for the simulator, other work)\n", rest, 100 * rest / mean }'

echo "layout 4.00: POST /transmite-cte -> sefaz-monitor -> HTTPS -> sefaz-sim (synchronous reception, one round trip)"
awk '{print $3}' "$WORK/times400.txt" | sort -n | awk -v start="$START400" -v end="$END400" -v n="$DONE400" \
  -v err="$ERRORS400" -v a="$APP_CPU400" -v t="$TICKS" -v h="$HS400" -v f="$FULL400" '
  {t1[NR] = $1 * 1000; s += $1 * 1000}
  END {
    printf "documents/s %.1f   wall %.2f s   p50 %.0f ms   p99 %.0f ms   mean %.0f ms   errors %d\n",
      n / (end - start), end - start, t1[int((NR - 1) * 0.50) + 1], t1[int((NR - 1) * 0.99) + 1], s / NR, err
    printf "CPU of sefaz-monitor %.1f ms/document, TLS hand-shakes %.2f per transmission (full %.3f)\n", 1000 * a / t / n, h / n, f / n
  }'
awk -v s4="$START400" -v e4="$END400" -v n4="$DONE400" -v s3="$START" -v e3="$END" -v n3="$DONE" 'BEGIN {
  printf "documents/s 4.00 / 3.00: %.2f  (goal >= 1.30)\n", (n4 / (e4 - s4)) / (n3 / (e3 - s3)) }'
