#!/usr/bin/env bash
# Load run of CT-e transmission through the whole chain: curl on loopback ->
# POST /transmite-cte of sefaz-monitor --server ("X-Versao-Protocolo: 2", the
# CT-e XML as body) -> signing, schema validation, batch -> SOAP over HTTPS
# with a client certificate -> sefaz-sim (normal profile: the batch is
# answered 104 with the protocol at once, no receipt polling).
#   bench/transmit_load.sh [DOCUMENTS]
# DOCUMENTS (default 200) transmissions, CLIENTS (default 8) at a time, from
# one curl process (--parallel). Every document is the unsigned sample CT-e
# with the emitter's CNPJ replaced by the bench certificate's and its own
# <nCT> (the writer recomputes the access key from the fields). Run ./dev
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

# The documents: numbers 1000.. so that the warm-up (number 999) is apart.
sed "s/78408960000182/$CNPJ/g" "$SHARED/samples/cte-rodoviario-nao-assinado.xml" >"$WORK/cte.xml"
grep -q '<nCT>4</nCT>' "$WORK/cte.xml" || { echo "the sample has no <nCT>4</nCT>" >&2; exit 1; }
mkdir -p "$WORK/docs" "$WORK/out"
for n in $(seq 999 $((999 + DOCUMENTS))); do
  sed "s|<nCT>4</nCT>|<nCT>$n</nCT>|" "$WORK/cte.xml" >"$WORK/docs/$n.xml"
done

URL="http://127.0.0.1:$PORT/transmite-cte"
# A curl configuration posting the documents numbered $1 to $2, one transfer
# each: the answer in "$WORK/out/N.json", "N status time_total" written.
transfers() {
  local n
  for n in $(seq "$1" "$2"); do
    [ "$n" = "$1" ] || echo next
    cat <<CFG
url = "$URL"
request = "POST"
header = "X-Token-Emissor: BENCH"
header = "X-UF-Emissor: SP"
header = "X-Tipo-Ambiente: 2"
header = "X-Versao-Protocolo: 2"
header = "Content-Type: application/xml"
data-binary = "@$WORK/docs/$n.xml"
output = "$WORK/out/$n.json"
write-out = "$n %{http_code} %{time_total}\\n"
CFG
  done
}
accepted() { grep -qi '"cstat":"100"' "$WORK/out/$1.json"; }

transfers 999 999 >"$WORK/warmup.cfg"
curl -s -K "$WORK/warmup.cfg" >/dev/null
accepted 999 || { echo "unexpected answer to the warm-up: $(head -c 600 "$WORK/out/999.json")" >&2; exit 1; }

# The load run: one curl process keeps CLIENTS transfers going at a time (a
# process per request would spend more CPU starting up than the program
# spends transmitting, on the same two cores).
transfers 1000 $((999 + DOCUMENTS)) >"$WORK/load.cfg"
HS_BEFORE=$(handshakes)
APP_CPU_BEFORE=$(cpu_ticks "$APP_PID")
SIM_CPU_BEFORE=$(cpu_ticks "$SIM_PID")
START=$(date +%s.%N)
curl --no-progress-meter --parallel --parallel-immediate --parallel-max "$CLIENTS" -K "$WORK/load.cfg" >"$WORK/times.txt"
END=$(date +%s.%N)
APP_CPU=$(($(cpu_ticks "$APP_PID") - APP_CPU_BEFORE))
SIM_CPU=$(($(cpu_ticks "$SIM_PID") - SIM_CPU_BEFORE))
HS_RUN=$(($(handshakes) - HS_BEFORE))
TICKS=$(getconf CLK_TCK)

ERRORS=0
while read -r n code _; do
  if [ "$code" != 200 ] || ! accepted "$n"; then
    ERRORS=$((ERRORS + 1))
    [ "$ERRORS" -le 3 ] && echo "document $n: HTTP $code $(head -c 300 "$WORK/out/$n.json")" >&2
  fi
done <"$WORK/times.txt"
DONE=$(wc -l <"$WORK/times.txt")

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
awk -v h="$HS_RUN" -v n="$DONE" -v mean="$MEAN_MS" -v sign="$SIGN_MS" -v val="$VALIDATE_MS" -v hs="$HANDSHAKE_MS" 'BEGIN {
  per = n ? h / n : 0
  tls = per * hs
  rest = mean - sign - val - tls
  printf "TLS hand-shakes in the simulator: %d (%.2f per transmission)\n", h, per
  printf "split of the mean request (%.1f ms):\n", mean
  printf "  signing     %6.2f ms  %5.1f%%  (BM_AssinarCTe, unloaded)\n", sign, 100 * sign / mean
  printf "  validation  %6.2f ms  %5.1f%%  (BM_ValidarSchemaCTe, unloaded)\n", val, 100 * val / mean
  printf "  TLS         %6.2f ms  %5.1f%%  (%.2f ms per hand-shake, unloaded)\n", tls, 100 * tls / mean, hs
  printf "  the rest    %6.2f ms  %5.1f%%  (waiting for a core and for the simulator, other work)\n", rest, 100 * rest / mean }'
