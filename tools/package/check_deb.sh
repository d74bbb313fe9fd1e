#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as Debian would:
#   tools/package/check_deb.sh BUILD_DIR
# - cpack -G DEB into a temporary folder;
# - the files an installation needs are in it (executable, schemas, settings,
#   unit, man page, copyright) and the settings are conffiles;
# - lintian reports no error;
# - the installed executable finds its printing module and prints a DACTE;
# - systemd-analyze verify accepts the unit in a root made of the package's
#   files and this machine's units (so that ExecStart's executable exists).
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
DEB=$(ls "$WORK"/out/sefaz-monitor_*.deb 2>/dev/null | head -1)
[ -n "$DEB" ] || fail "no package in $WORK/out"
echo "package: $(basename "$DEB")"

dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/files"
for f in /usr/bin/sefaz-monitor /usr/lib/sefaz-monitor/sefaz-monitor-pdf.so \
         /usr/lib/sefaz-monitor/sefaz-monitor-https.so \
         /etc/sefaz-monitor/Config.ini /etc/default/sefaz-monitor \
         /lib/systemd/system/sefaz-monitor.service /usr/share/man/man1/sefaz-monitor.1.gz \
         /usr/share/doc/sefaz-monitor/copyright /usr/share/doc/sefaz-monitor/changelog.Debian.gz \
         /usr/share/sefaz-monitor/Schemas/CTe/ /usr/share/sefaz-monitor/Schemas/MDFe/ \
         /usr/share/sefaz-monitor/Schemas/NFe/; do
  grep -qxF "$f" "$WORK/files" || fail "missing $f"
done
grep -q '^/usr/share/sefaz-monitor/Schemas/CTe/.*\.xsd$' "$WORK/files" || fail "no CT-e schema"
dpkg-deb --ctrl-tarfile "$DEB" | tar -xO ./conffiles >"$WORK/conffiles"
for f in /etc/sefaz-monitor/Config.ini /etc/default/sefaz-monitor; do
  grep -qxF "$f" "$WORK/conffiles" || fail "$f is not a conffile"
done
dpkg-deb -f "$DEB" Depends | grep -q 'adduser' || fail "Depends lacks adduser"

# Warnings are shown; an error fails the check. (Run as root in CI: lintian
# says so, and that is all it says about it.)
status=0
lintian --fail-on error --display-level '>=warning' "$DEB" >"$WORK/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$WORK/lintian" || true
[ "$status" -eq 0 ] || fail "lintian reports errors"

# The installed executable finds its printing module and prints a DACTE.
SAMPLES=${SEFAZ_SHARED:-$(dirname "$0")/../../../shared}/samples/derived
CTE=$SAMPLES/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml
if [ -f "$CTE" ]; then
  dpkg-deb -x "$DEB" "$WORK/installed"
  mkdir -p "$WORK/run" "$WORK/pdf"
  (cd "$WORK/run" && SEFAZ_PASTA_PDF="$WORK/pdf" "$WORK/installed/usr/bin/sefaz-monitor" gera-dacte-xml "$CTE") \
    >"$WORK/print.log" 2>&1 || true
  ls "$WORK"/pdf/*-cte.pdf >/dev/null 2>&1 || { cat "$WORK/print.log" >&2; fail "the installed program prints no DACTE"; }
  echo "installed printing: ok"
else
  echo "no sample CT-e at $CTE: the installed printing was not checked"
fi

if command -v systemd-analyze >/dev/null; then
  ROOT="$WORK/root"
  dpkg-deb -x "$DEB" "$ROOT"
  mkdir -p "$ROOT/lib/systemd/system" "$ROOT/etc"
  cp -rn /lib/systemd/system/. "$ROOT/lib/systemd/system/" 2>/dev/null || true
  [ -d /etc/systemd ] && cp -rn /etc/systemd "$ROOT/etc/" 2>/dev/null || true
  systemd-analyze verify --root="$ROOT" --man=no /lib/systemd/system/sefaz-monitor.service ||
    fail "systemd-analyze verify refuses the unit"
  echo "systemd-analyze verify: ok"
else
  echo "systemd-analyze not on this machine: the unit was not verified"
fi
echo "check_deb: ok"
