#!/usr/bin/env bash
# Documents per second for signing, verifying and schema-validating an MDF-e,
# with `openssl speed rsa2048` (one core) in the same run, and the ratios
# against their floors; and a CT-e signed and validated (document + modal) in
# layout 4.00 against the same in 3.00, in the same run.
# Usage: bench/sign_validate.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export SEFAZ_SHARED=${SEFAZ_SHARED:-$(cd ../shared 2>/dev/null && pwd || echo /work/shared)}
cmake --build "$BUILD" --target sign_validate >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$BUILD/bench/sign_validate" --benchmark_min_time=2 --benchmark_format=json >"$out"
speed=$(openssl speed -seconds 3 rsa2048 2>/dev/null | awk '/^rsa 2048 bits/ {print $6}')
python3 - "$out" "$speed" <<'PY'
import json, sys
runs = {b["name"]: b["items_per_second"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
speed = float(sys.argv[2])
for name, rate in runs.items():
    print(f"{name:24s} {rate:10.0f} /s")
print(f"{'openssl speed rsa2048':24s} {speed:10.0f} sign/s")
print(f"signing / openssl speed:      {runs['BM_Assinar'] / speed:.2f}  (goal >= 0.70)")
print(f"signing / raw RSA (same run): {runs['BM_Assinar'] / runs['BM_RsaPuro']:.2f}")
print(f"schema / plain libxml2 loop:  {runs['BM_ValidarSchema'] / runs['BM_LibxmlPuro']:.2f}  (goal >= 0.90)")
print(f"CT-e sign + validate, 4.00 time / 3.00 time: {runs['BM_PrepararCTe300'] / runs['BM_PrepararCTe400']:.2f}  (goal <= 1.20)")
PY
