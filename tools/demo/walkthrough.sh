#!/usr/bin/env bash
# The demo's first requests, end to end, with the files of examples/:
#
#   tools/demo/walkthrough.sh [BASE_URL [OUTPUT_FOLDER]]
#
# Against a running `./dev run` (BASE_URL, default http://127.0.0.1:8080) it
#   1. asks the CT-e status service;
#   2. transmits the road CT-e 4.00 (POST /transmite-cte) and queries it;
#   3. registers the correction letter (POST /carta-correcao-cte, which also
#      answers its print) and the delivery receipt (POST /evento-cte, 110180)
#      of that CT-e;
#   4. prints its DACTE (POST /gera-dacte);
#   5. transmits the CT-e OS 4.00 and queries it;
#   6. transmits the MDF-e 3.00 carrying the road CT-e, queries it, prints its
#      DAMDFE (POST /damdfe), closes it (POST /encerra-mdfe) and queries it
#      again (132, closed);
# and shows every answer (the JSON, with Base64 fields shortened). The PDFs
# and the processed XMLs go to OUTPUT_FOLDER (default ./demo/walkthrough).
# Any answer other than the expected one (cStat 107, 100, 135/136, 132, a
# PDF) stops the script with a message and exit status 1.
#
# Running it again: the simulator, like SEFAZ, keeps what it authorised, and a
# document sent twice is a duplicate. So each run sends the example files
# with a fresh number (nCT, nMDF) taken from the clock (seconds since 1970,
# nine digits: a new one every second, none repeated for 31 years) and the
# emission time of now (dhEmi, in the file's own offset); everything else is
# as in the file. The program computes the access key and its check digit
# again from those fields when it signs, so the edited files need no key of
# their own; the events and prints then take the key and protocol the
# program answered. Should a number be taken already (two runs in one second:
# a duplicate, 204 or 539, or the earlier authorisation answered with
# "recuperado":"S"), the next is tried.
# The MDF-e is closed at the end, as a carrier does when the trip ends, so
# that no manifest of the demo stays open.
#
# Environment: SEFAZ_EXAMPLES (the examples folder, default ./examples; make
# one for another emitter with tools/demo/make_examples.py), SEFAZ_TOKEN (the
# X-Token-Emissor, default DEMO), SEFAZ_UF (X-UF-Emissor, default SP),
# SEFAZ_WALKTHROUGH_NUMBER (the first number tried, in place of the clock's).
# Needs bash, curl and python3.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BASE=${1:-http://127.0.0.1:8080}
BASE=${BASE%/}
OUT=${2:-$ROOT/demo/walkthrough}
EXAMPLES=${SEFAZ_EXAMPLES:-$ROOT/examples}
HEADERS=(-H "X-Token-Emissor: ${SEFAZ_TOKEN:-DEMO}" -H "X-UF-Emissor: ${SEFAZ_UF:-SP}" -H 'X-Tipo-Ambiente: 2')
DOCUMENT=(-H 'X-Versao-Protocolo: 2')
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# JSON and XML work, in Python: `py COMMAND ARGS...`.
PY=$(cat <<'EOF'
import base64, datetime, json, os, re, shlex, sys

def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)

def save(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False)

def now_like(stamp):
    """Now, to the second, in the offset of the date-time `stamp`."""
    offset = datetime.datetime.fromisoformat(stamp).utcoffset()
    return datetime.datetime.now(datetime.timezone(offset)).replace(microsecond=0).isoformat()

def short(value):
    if isinstance(value, dict):
        return {k: short(v) for k, v in value.items()}
    if isinstance(value, str) and len(value) > 72 and re.fullmatch(r"[A-Za-z0-9+/=]+", value):
        return value[:40] + "... (Base64, %d characters)" % len(value)
    return value

def answer(path, out_prefix):
    """Shows the answer `path`; saves its Base64 "xml" as OUT_PREFIX-proc.xml
    and "pdf" as OUT_PREFIX.pdf; writes path.sh, which sets CSTAT, REASON,
    RECOVERED, PROTOCOL and KEY (the processed document's) for the shell."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    try:
        value = json.loads(text)
    except ValueError:
        value = None
    if not isinstance(value, dict):
        print(text)
        value = {}
    else:
        print(json.dumps(short(value), ensure_ascii=False, indent=2))
    key = ""
    for name, suffix in (("xml", "-proc.xml"), ("pdf", ".pdf")):
        if os.path.exists(out_prefix + suffix):
            os.remove(out_prefix + suffix)  # an earlier run's
        if isinstance(value.get(name), str):
            data = base64.b64decode(value[name])
            with open(out_prefix + suffix, "wb") as f:
                f.write(data)
            m = re.search(rb'<inf(?:Cte|MDFe)\b[^>]*\bId="(?:CTe|MDFe)([0-9A-Z]{44})"', data)
            if name == "xml" and m:
                key = m.group(1).decode()
    text = lambda name: str(value.get(name) or "")
    assignments = {"CSTAT": text("cstat"), "REASON": text("xmotivo") or text("error"),
                   "RECOVERED": text("recuperado"), "PROTOCOL": text("protocolo"), "KEY": key}
    with open(path + ".sh", "w", encoding="utf-8") as f:
        for k, v in assignments.items():
            f.write("%s=%s\n" % (k, shlex.quote(v)))

def number(src, out, n, cte_key=""):
    """The example `src` numbered `n`, emitted now; an MDF-e carries `cte_key`."""
    with open(src, encoding="utf-8") as f:
        xml = f.read()
    tag = "nMDF" if "<nMDF>" in xml else "nCT"
    code = "cMDF" if tag == "nMDF" else "cCT"
    xml = re.sub(r"<%s>\d+</%s>" % (tag, tag), "<%s>%s</%s>" % (tag, n, tag), xml, count=1)
    # The numeric code may not equal the number: 0 lets the program draw one.
    xml = re.sub(r"<%s>0*%s</%s>" % (code, n, code), "<%s>00000000</%s>" % (code, code), xml, count=1)
    xml = re.sub(r"<dhEmi>([^<]+)</dhEmi>", lambda m: "<dhEmi>%s</dhEmi>" % now_like(m.group(1)), xml, count=1)
    if cte_key:
        xml = re.sub(r"<chCTe>[0-9A-Z]{44}</chCTe>", "<chCTe>%s</chCTe>" % cte_key, xml, count=1)
    with open(out, "w", encoding="utf-8") as f:
        f.write(xml)

def correction(src, out, authorised):
    """The correction letter of the example about the CT-e authorised in the
    answer `authorised`."""
    body = load(src)
    body["cte"] = load(authorised)["xml"]
    save(out, body)

def delivery(src, out, key, protocol, tools):
    """The delivery receipt of the example about CT-e `key`, delivered now."""
    sys.path.insert(0, tools)
    import make_examples
    body = load(src)
    d = body["detalhe"]
    body["chave"] = key
    d["nProt"] = protocol
    d["dhEntrega"] = d["dhHashEntrega"] = now_like(d["dhEntrega"])
    d["hashEntrega"] = make_examples.delivery_hash(key, make_examples.DELIVERY_PICTURE)
    save(out, body)

globals()[sys.argv[1]](*sys.argv[2:])
EOF
)
py() { python3 -c "$PY" "$@"; }

fail() {
  echo "walkthrough: $*" >&2
  exit 1
}

STEP=0
step() {
  STEP=$((STEP + 1))
  printf '\n== %d. %s\n' "$STEP" "$*"
}

# call NAME METHOD PATH [curl options]: the answer's body in $WORK/NAME.json,
# shown, its documents saved as $OUT/NAME-proc.xml (and NAME.pdf), its fields
# in CSTAT, REASON, RECOVERED, PROTOCOL and KEY; an HTTP status other than 200
# stops the script.
call() {
  local name=$1 method=$2 path=$3
  shift 3
  local status
  status=$(curl -sS -o "$WORK/$name.json" -w '%{http_code}' -X "$method" "${HEADERS[@]}" "$@" "$BASE$path") ||
    fail "$BASE$path could not be reached: is ./dev run running?"
  echo "$method $path -> HTTP $status"
  py answer "$WORK/$name.json" "$OUT/$name"
  # shellcheck disable=SC1090
  source "$WORK/$name.json.sh"
  [ "$status" = 200 ] || fail "$method $path answered HTTP $status${REASON:+: $REASON}"
}

# expect NAME CSTAT...: the last answer's cStat is one of CSTAT.
expect() {
  local name=$1 want
  shift
  for want in "$@"; do
    [ "$CSTAT" = "$want" ] && return 0
  done
  fail "$name: cStat ${CSTAT:-absent} (expected $*)${REASON:+: $REASON}"
}

# transmit NAME ROUTE EXAMPLE [CTE_KEY]: sends the example with a fresh number;
# leaves the processed XML in $OUT/NAME-proc.xml, its key in KEY and the
# authorisation's protocol in PROTOCOL.
transmit() {
  local name=$1 route=$2 example=$3 cte_key=${4:-}
  local n=${SEFAZ_WALKTHROUGH_NUMBER:-$(($(date +%s) % 999999999 + 1))} attempt
  for attempt in 1 2 3 4 5; do
    py number "$EXAMPLES/$example" "$WORK/$name.xml" "$n" "$cte_key"
    echo "($example numbered $n, emitted now)"
    call "$name" POST "/$route" "${DOCUMENT[@]}" --data-binary "@$WORK/$name.xml"
    if [ "$CSTAT" = 204 ] || [ "$CSTAT" = 539 ] || { [ "$CSTAT" = 100 ] && [ "$RECOVERED" = S ]; }; then
      echo "(number $n was used by an earlier run: trying the next)"
      n=$((n % 999999999 + 1))
      continue
    fi
    expect "$name" 100
    [ -n "$KEY" ] && [ -n "$PROTOCOL" ] || fail "$name: the answer has no processed document"
    echo "(authorised: key $KEY, protocol $PROTOCOL; saved as $OUT/$name-proc.xml)"
    return 0
  done
  fail "$name: five numbers in a row were taken"
}

# pdf NAME ROUTE XML: the print of XML saved as $OUT/NAME.pdf.
pdf() {
  local name=$1 route=$2 xml=$3 status type
  status=$(curl -sS -o "$OUT/$name.pdf" -w '%{http_code} %{content_type}' "${HEADERS[@]}" --data-binary "@$xml" \
    "$BASE/$route") || fail "$BASE/$route could not be reached"
  echo "POST /$route -> HTTP $status"
  read -r status type <<<"$status"
  [ "$status" = 200 ] && [ "$type" = application/pdf ] && [ "$(head -c 5 "$OUT/$name.pdf")" = %PDF- ] ||
    fail "/$route gave no PDF: $(head -c 300 "$OUT/$name.pdf")"
  echo "(saved as $OUT/$name.pdf, $(wc -c <"$OUT/$name.pdf") bytes)"
}

for f in cte-rodoviario-4.00.xml cte-os-4.00.xml mdfe-3.00.xml carta-correcao.json comprovante-entrega.json; do
  [ -f "$EXAMPLES/$f" ] || fail "$EXAMPLES/$f is missing"
done
mkdir -p "$OUT"
echo "sefaz-monitor at $BASE; PDFs and processed documents in $OUT"

step "CT-e status service"
call status GET /status-sefaz-cte
expect status 107

step "Road CT-e 4.00 (examples/cte-rodoviario-4.00.xml)"
transmit cte-rodoviario transmite-cte cte-rodoviario-4.00.xml
CTE_KEY=$KEY CTE_PROTOCOL=$PROTOCOL CTE_ANSWER=$WORK/cte-rodoviario.json

step "Query of the road CT-e"
call consulta-cte GET "/consulta-cte?chave=$CTE_KEY"
expect consulta-cte 100

step "Correction letter (examples/carta-correcao.json, about the CT-e above)"
py correction "$EXAMPLES/carta-correcao.json" "$WORK/carta-correcao-body.json" "$CTE_ANSWER"
call carta-correcao POST /carta-correcao-cte "${DOCUMENT[@]}" --data-binary "@$WORK/carta-correcao-body.json"
expect carta-correcao 135 136
[ -f "$OUT/carta-correcao-proc.xml" ] || fail "carta-correcao: the answer has no event"
PRINT=""
[ -f "$OUT/carta-correcao.pdf" ] && PRINT=", its print as carta-correcao.pdf"
echo "(the event saved as $OUT/carta-correcao-proc.xml$PRINT)"

step "Delivery receipt (examples/comprovante-entrega.json, about the CT-e above)"
py delivery "$EXAMPLES/comprovante-entrega.json" "$WORK/comprovante-body.json" "$CTE_KEY" "$CTE_PROTOCOL" \
  "$ROOT/tools/demo"
call comprovante-entrega POST /evento-cte "${DOCUMENT[@]}" --data-binary "@$WORK/comprovante-body.json"
expect comprovante-entrega 135 136
[ -f "$OUT/comprovante-entrega-proc.xml" ] || fail "comprovante-entrega: the answer has no event"
echo "(the event saved as $OUT/comprovante-entrega-proc.xml)"

step "DACTE of the road CT-e"
pdf dacte gera-dacte "$OUT/cte-rodoviario-proc.xml"

step "CT-e OS 4.00 (examples/cte-os-4.00.xml)"
transmit cte-os transmite-cte cte-os-4.00.xml
call consulta-cte-os GET "/consulta-cte?chave=$KEY"
expect consulta-cte-os 100

step "MDF-e 3.00 (examples/mdfe-3.00.xml, carrying the road CT-e)"
transmit mdfe transmite-mdfe mdfe-3.00.xml "$CTE_KEY"
MDFE_KEY=$KEY
call consulta-mdfe GET "/consulta-mdfe?chave=$MDFE_KEY"
expect consulta-mdfe 100

step "DAMDFE of the MDF-e"
pdf damdfe damdfe "$OUT/mdfe-proc.xml"

step "Closing of the MDF-e at the end of the trip"
call encerramento POST /encerra-mdfe "${DOCUMENT[@]}" --data-binary "@$OUT/mdfe-proc.xml"
expect encerramento 135 136
call consulta-mdfe-encerrado GET "/consulta-mdfe?chave=$MDFE_KEY"
expect consulta-mdfe-encerrado 132

printf '\nwalkthrough: every answer as expected; PDFs and processed documents in %s\n' "$OUT"
