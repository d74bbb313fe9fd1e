#!/usr/bin/env bash
# Start-up cost of one command-line call: `sefaz-monitor versao` against
# spawning `true`, measured in the same hyperfine run (no shell in between).
# Goal: the command costs at most 5 times `true`.
#   bench/cli_oneshot.sh [extra hyperfine options]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BIN=$ROOT/build/bin/sefaz-monitor
[ -x "$BIN" ] || ./dev build
command -v hyperfine >/dev/null || ./dev deps

# The command creates the emitter folders in the current folder: use a scratch one.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

hyperfine -N --warmup 20 --min-runs 300 --export-json "$WORK/result.json" "$@" \
  "$BIN versao" true

python3 - "$WORK/result.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
goal = 5.0
def report(label, key):
    command = sum(results[0][k] for k in key)
    baseline = sum(results[1][k] for k in key)
    ratio = command / baseline
    print(f"{label}: sefaz-monitor versao {command*1000:.2f} ms, true {baseline*1000:.2f} ms, "
          f"ratio {ratio:.2f} (goal <= {goal:.0f}): {'met' if ratio <= goal else 'NOT met'}")
print()
report("wall clock", ["mean"])
# Less sensitive to other load on the machine than the wall clock.
report("CPU time  ", ["user", "system"])
PY
