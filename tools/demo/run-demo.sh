#!/usr/bin/env bash
# Demo run: the program's HTTP server talking to our SEFAZ simulator, on a
# machine without a real certificate and without access to the tax authority.
#
#   tools/demo/run-demo.sh [server options]      (./dev run calls it)
#
# Once, in ./demo/ (SEFAZ_DEMO_DIR): a demo PKI (CA, server certificate for
# 127.0.0.1, an A1 certificate "EMPRESA DEMONSTRACAO LTDA:11222333000181" with
# the CNPJ in the SAN other-name 2.16.76.1.3.3, as PKCS#12 without password).
# Every run: places that certificate in ./certificados/ when no file is there
# (".pfx" for requests without X-Token-Emissor, "DEMO.pfx" for the token DEMO),
# starts build/bin/sefaz-sim, writes replacement address tables beside the
# executable pointing at it, exports DFE_CA_BUNDLE with the demo CA and runs
# build/bin/sefaz-monitor --server. Stopping the server (Ctrl-C or /stop)
# stops the simulator and removes the replacement tables.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
BIN="$ROOT/build/bin"
DEMO=${SEFAZ_DEMO_DIR:-$ROOT/demo}
PKI="$DEMO/pki"
SHARED=${SEFAZ_SHARED:-$ROOT/../shared}
# The demo emitter's CNPJ: SEFAZ_DEMO_CNPJ (numeric or alphanumeric) gives
# another one, with a PKI of its own in ./demo/pki-<CNPJ>/ and its certificate
# also placed as certificados/<CNPJ>.pfx (the token named after the CNPJ).
CNPJ=$(printf '%s' "${SEFAZ_DEMO_CNPJ:-11222333000181}" | tr 'a-z' 'A-Z')
[ "$CNPJ" = 11222333000181 ] || PKI="$DEMO/pki-$CNPJ"
TABLES=(CTeServicos MDFeServicos NFeServicos)
SIM_PID=""

log() { echo "demo: $*" >&2; }

make_pki() {
  [ -f "$PKI/empresa.pfx" ] && return 0
  log "creating the demo PKI in $PKI"
  "$ROOT/tools/demo/make_pki.sh" "$PKI" "$CNPJ" "EMPRESA DEMONSTRACAO LTDA"
}

place_certificate() {
  mkdir -p certificados
  local name
  local names=(".pfx" "DEMO.pfx")
  [ "$CNPJ" = 11222333000181 ] || names+=("$CNPJ.pfx")
  for name in "${names[@]}"; do
    if [ ! -e "certificados/$name" ]; then
      cp "$PKI/empresa.pfx" "certificados/$name"
      log "demo certificate placed as certificados/$name"
    elif ! cmp -s "$PKI/empresa.pfx" "certificados/$name"; then
      log "certificados/$name exists and is not the demo certificate: left as it is"
    fi
  done
}

start_simulator() {
  mkdir -p "$DEMO/state"
  local port_file="$DEMO/sim.port"
  : > "$port_file"
  "$BIN/sefaz-sim" --port "${SEFAZ_SIM_PORT:-0}" --cert "$PKI/server.pem" --key "$PKI/server.key" \
    --ca "$PKI/ca.pem" --state "$DEMO/state" --schemas "$SHARED/schemas" ${SEFAZ_SIM_OPTIONS---mdfe-batch-disabled} \
    > "$port_file" 2> "$DEMO/sim.log" &
  SIM_PID=$!
  local i
  for i in $(seq 100); do
    [ -s "$port_file" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || { cat "$DEMO/sim.log" >&2; log "the simulator did not start"; exit 1; }
    sleep 0.1
  done
  SIM_PORT=$(head -n1 "$port_file")
  [ -n "$SIM_PORT" ] || { log "the simulator gave no port"; exit 1; }
  log "simulator on https://127.0.0.1:$SIM_PORT (log: $DEMO/sim.log)"
}

write_tables() {
  python3 "$ROOT/tools/demo/make_tables.py" --port "$SIM_PORT" --source "$ROOT/src/dfe/services" --out "$BIN"
  log "replacement address tables written in $BIN"
}

cleanup() {
  local t
  for t in "${TABLES[@]}"; do
    if [ -f "$BIN/$t.ini" ] && head -n1 "$BIN/$t.ini" | grep -q '^; sefaz-sim demo'; then
      rm -f "$BIN/$t.ini"
    fi
  done
  if [ -n "$SIM_PID" ]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
}

[ -x "$BIN/sefaz-sim" ] && [ -x "$BIN/sefaz-monitor" ] || { log "build first (./dev build)"; exit 1; }
[ -d "$SHARED/schemas" ] || { log "official schemas not found in $SHARED/schemas"; exit 1; }
make_pki
place_certificate
trap cleanup EXIT
trap 'exit 130' INT TERM
start_simulator
write_tables
export DFE_CA_BUNDLE="$PKI/ca.pem"
log "try: curl -H 'X-UF-Emissor: SP' -H 'X-Tipo-Ambiente: 2' localhost:8080/status-sefaz-cte"
[ $# -eq 0 ] && set -- --server
"$BIN/sefaz-monitor" "$@"
