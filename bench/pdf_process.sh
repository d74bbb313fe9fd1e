#!/usr/bin/env bash
# "gera-dacte-xml" and "gera-damdfe-xml" as whole processes (start-up, reading,
# rendering, writing the PDF), measured with hyperfine.
#   bench/pdf_process.sh [build/bin/sefaz-monitor]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/bin/sefaz-monitor}
SHARED=${SEFAZ_SHARED:-$(cd ../shared 2>/dev/null && pwd || echo /work/shared)}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
hyperfine --warmup 3 --runs 30 \
  "$OLDPWD/$BIN gera-dacte-xml $SHARED/samples/derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml" \
  "$OLDPWD/$BIN gera-damdfe-xml $SHARED/samples/derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml"
