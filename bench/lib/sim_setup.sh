# Set-up shared by the load scripts (sourced, not run): a test PKI made with
# openssl, sefaz-sim on a free port, and a copy of sefaz-monitor --server with
# replacement address tables beside it pointing at the simulator and the
# client certificate as certificados/BENCH.pfx. Everything lives in $WORK,
# removed on exit together with the processes started here.
# Before sourcing: ROOT (the checkout), PORT (the program's port, must be free).
# After sim_start and app_start: SIM_PID, SIM_PORT, APP_PID, CNPJ (of the
# client certificate), DFE_CA_BUNDLE exported, HEADERS (emitter, state,
# homologation) for requests to the program.

# BIN: where sefaz-monitor and sefaz-sim are (another build to compare against).
BIN=${BIN:-"$ROOT/build/bin"}
find_shared() {
  local d
  for d in "$ROOT/../shared" "$ROOT/../../shared" /work/shared; do
    [ -d "$d/schemas" ] && { (cd "$d" && pwd); return; }
  done
  echo "$ROOT/../shared"
}
SHARED=${SEFAZ_SHARED:-$(find_shared)}
CNPJ=11222333000181
WORK=$(mktemp -d)
PIDS=()
HEADERS=(-H "X-Token-Emissor: BENCH" -H "X-UF-Emissor: SP" -H "X-Tipo-Ambiente: 2")
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

[ -x "$BIN/sefaz-monitor" ] && [ -x "$BIN/sefaz-sim" ] || { echo "build first (./dev build)" >&2; exit 1; }
if curl -s -o /dev/null "http://127.0.0.1:$PORT/"; then echo "port $PORT is in use" >&2; exit 1; fi

make_pki() {
  "$ROOT/tools/demo/make_pki.sh" "$WORK/pki" "$CNPJ" "EMPRESA BENCH LTDA"
  export DFE_CA_BUNDLE="$WORK/pki/ca.pem"
}

rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
# User plus system CPU time of a process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
handshakes() { grep -c '^TLS handshake [0-9]*:' "$WORK/sim.log" || true; }
# Full hand-shakes only (the others resumed a session the program kept).
full_handshakes() { grep -c '^TLS handshake [0-9]*: new session' "$WORK/sim.log" || true; }
mean() { awk '{s += $1; n++} END {printf "%.3f", n ? s * 1000 / n : 0}'; } # seconds in, ms out

# The simulator (extra options, e.g. --profile, as arguments): its port is the
# first line of its standard output.
sim_start() {
  mkdir -p "$WORK/state"
  "$BIN/sefaz-sim" --port 0 --cert "$WORK/pki/server.pem" --key "$WORK/pki/server.key" --ca "$WORK/pki/ca.pem" \
    --state "$WORK/state" --schemas "$SHARED/schemas" "$@" >"$WORK/sim.port" 2>"$WORK/sim.log" &
  SIM_PID=$!
  PIDS+=("$SIM_PID")
  for _ in $(seq 100); do [ -s "$WORK/sim.port" ] && break; sleep 0.1; done
  SIM_PORT=$(head -n1 "$WORK/sim.port")
  [ -n "$SIM_PORT" ] || { cat "$WORK/sim.log" >&2; echo "the simulator did not start" >&2; exit 1; }
}

# The program: a copy, so that the replacement tables beside it stay here.
app_start() {
  mkdir -p "$WORK/app/certificados"
  cp "$BIN/sefaz-monitor" "$WORK/app/"
  # The modules it loads on first use (HTTPS transport, printing) sit beside it.
  cp "$BIN"/sefaz-monitor-*.so "$WORK/app/"
  python3 "$ROOT/tools/demo/make_tables.py" --port "$SIM_PORT" --source "$ROOT/src/dfe/services" --out "$WORK/app"
  cp "$WORK/pki/empresa.pfx" "$WORK/app/certificados/BENCH.pfx"
  ln -s "$SHARED/schemas" "$WORK/app/Schemas"
  (cd "$WORK/app" && exec ./sefaz-monitor --server --port "$PORT" >"$WORK/server.log" 2>&1) &
  APP_PID=$!
  PIDS+=("$APP_PID")
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$PORT/versao" && break; sleep 0.1; done
}

# Mean TLS set-up of a fresh connection to the simulator, in ms, over REPEAT
# exchanges of curl (test CA alone, client certificate): time_appconnect -
# time_connect. Arguments: the simulator's URL, then curl's data options.
handshake_ms() {
  local url=$1
  shift
  for _ in $(seq "$REPEAT"); do
    curl -s -o /dev/null --cacert "$WORK/pki/ca.pem" --cert "$WORK/pki/empresa.pem" --key "$WORK/pki/empresa.key" \
      -w '%{time_appconnect} %{time_connect}\n' "$@" "$url"
  done | awk '{print $1 - $2}' | mean
}
