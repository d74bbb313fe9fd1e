#!/usr/bin/env bash
# Start-up cost of one command-line call: `sefaz-monitor versao`, and a status
# command up to its first step that needs the emitter (`status-sefaz-cte` in
# a scratch folder without certificate: start-up, settings, dispatcher and
# engines, no network), against spawning `true`, measured in the same
# hyperfine run (no shell in between). Goal: each costs at most 5 times `true`.
#   bench/cli_oneshot.sh [extra hyperfine options or commands]
# Commands given (another build's "OTHER/sefaz-monitor versao") are measured
# in the same run and reported against `true` too.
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
  "$BIN versao" "$BIN status-sefaz-cte" true

python3 - "$WORK/result.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
goal = 5.0
def report(label, key):
    baseline = sum(results[-1][k] for k in key)
    for result in results[:-1]:
        command = sum(result[k] for k in key)
        ratio = command / baseline
        name = result["command"].rsplit("/", 1)[-1]
        print(f"{label}: {name} {command*1000:.2f} ms, true {baseline*1000:.2f} ms, "
              f"ratio {ratio:.2f} (goal <= {goal:.0f}): {'met' if ratio <= goal else 'NOT met'}")
print()
report("wall clock", ["mean"])
# Less sensitive to other load on the machine than the wall clock.
report("CPU time  ", ["user", "system"])
PY
