#!/usr/bin/env python3
"""Writes the ready-to-send examples of examples/ for one emitter.

    tools/demo/make_examples.py [--cnpj CNPJ] [--uf UF] [--ie IE] [--numero N]
                                [--dhemi DATE-TIME] [--out DIR]

Documents, unsigned (the program keys them again, signs them and adds the QR
code when it transmits them):
  cte-rodoviario-4.00.xml  CT-e 4.00, model 57, road modal
  cte-os-4.00.xml          CT-e OS 4.00, model 67, road passenger charter
  mdfe-3.00.xml            MDF-e 3.00, road, carrying the CT-e above
Request bodies about that CT-e:
  carta-correcao.json      POST /carta-correcao-cte (the CT-e in Base64)
  comprovante-entrega.json POST /evento-cte, delivery receipt (110180)

The emitter is the demo certificate's company (CNPJ 11222333000181 in SP, or
SEFAZ_DEMO_CNPJ), in the capital of its state; the trip runs to the capital of
a neighbouring state. Every document is of the homologation environment, with
its access key and check digit computed from its own fields, so that the file
as written is the document the program sends. Nothing depends on the clock:
the same arguments always give the same bytes (the default emission instant is
fixed; the delivery lies eight hours after it).
"""

import argparse
import base64
import datetime
import hashlib
import json
import os
import sys
from xml.sax.saxutils import escape

DEFAULT_CNPJ = "11222333000181"
DEFAULT_DHEMI = "2026-12-01T09:00:00-03:00"
HOMOLOGACAO_CTE = "CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
HOMOLOGACAO_MDFE = "MDFE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
NS_CTE = "http://www.portalfiscal.inf.br/cte"
NS_MDFE = "http://www.portalfiscal.inf.br/mdfe"

# State: IBGE code, capital (IBGE municipality code, name, a CEP of it), the
# neighbouring state the trip ends in.
STATES = {
    "AC": (12, 1200401, "RIO BRANCO", "69900000", "AM"),
    "AL": (27, 2704302, "MACEIO", "57020000", "PE"),
    "AM": (13, 1302603, "MANAUS", "69005000", "PA"),
    "AP": (16, 1600303, "MACAPA", "68900000", "PA"),
    "BA": (29, 2927408, "SALVADOR", "40020000", "SE"),
    "CE": (23, 2304400, "FORTALEZA", "60025000", "RN"),
    "DF": (53, 5300108, "BRASILIA", "70040000", "GO"),
    "ES": (32, 3205309, "VITORIA", "29010000", "RJ"),
    "GO": (52, 5208707, "GOIANIA", "74003000", "DF"),
    "MA": (21, 2111300, "SAO LUIS", "65010000", "PI"),
    "MG": (31, 3106200, "BELO HORIZONTE", "30110000", "SP"),
    "MS": (50, 5002704, "CAMPO GRANDE", "79002000", "SP"),
    "MT": (51, 5103403, "CUIABA", "78005000", "GO"),
    "PA": (15, 1501402, "BELEM", "66010000", "MA"),
    "PB": (25, 2507507, "JOAO PESSOA", "58010000", "PE"),
    "PE": (26, 2611606, "RECIFE", "50010000", "PB"),
    "PI": (22, 2211001, "TERESINA", "64000000", "CE"),
    "PR": (41, 4106902, "CURITIBA", "80010000", "SC"),
    "RJ": (33, 3304557, "RIO DE JANEIRO", "20010000", "SP"),
    "RN": (24, 2408102, "NATAL", "59010000", "PB"),
    "RO": (11, 1100205, "PORTO VELHO", "76801000", "AC"),
    "RR": (14, 1400100, "BOA VISTA", "69301000", "AM"),
    "RS": (43, 4314902, "PORTO ALEGRE", "90010000", "SC"),
    "SC": (42, 4205407, "FLORIANOPOLIS", "88010000", "PR"),
    "SE": (28, 2800308, "ARACAJU", "49010000", "AL"),
    "SP": (35, 3550308, "SAO PAULO", "01001000", "RJ"),
    "TO": (17, 1721000, "PALMAS", "77001000", "GO"),
}

# The other parties: the shipper (also the taker of the road CT-e), the
# consignee and the charter's taker, with CNPJ bases of their own.
SHIPPER_BASE = "334445550001"
CONSIGNEE_BASE = "445556660001"
TAKER_BASE = "556667770001"
DRIVER_CPF = "52998224725"


def char_value(c):
    """Value of a CNPJ or key character in the module-11 digits (letters count
    as their code minus 48, so alphanumeric CNPJs work as well)."""
    return ord(c) - 48


def mod11(text):
    """Module-11 check digit with weights 2 to 9 from the right: 0 when the
    remainder is 0 or 1."""
    total, weight = 0, 2
    for c in reversed(text):
        total += char_value(c) * weight
        weight = 2 if weight == 9 else weight + 1
    r = total % 11
    return 0 if r < 2 else 11 - r


def cnpj_of(base12):
    """A CNPJ: its 12-character base and its two check digits."""
    first = mod11(base12)
    return base12 + str(first) + str(mod11(base12 + str(first)))


def cnpj_valid(cnpj):
    return len(cnpj) == 14 and cnpj[12:].isdigit() and cnpj[:12].isalnum() and cnpj_of(cnpj[:12]) == cnpj


def cpf_valid(cpf):
    if len(cpf) != 11 or not cpf.isdigit() or len(set(cpf)) == 1:
        return False
    for n in (9, 10):
        total = sum(int(cpf[i]) * (n + 1 - i) for i in range(n))
        if (total * 10) % 11 % 10 != int(cpf[n]):
            return False
    return True


def ie_sp(base8, middle2):
    """A state registration of SP (12 digits, its two check digits)."""
    weights = (1, 3, 4, 5, 6, 7, 8, 10)
    d9 = sum(int(c) * w for c, w in zip(base8, weights)) % 11 % 10
    first11 = base8 + str(d9) + middle2
    d12 = sum(int(c) * w for c, w in zip(first11, (3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2))) % 11 % 10
    return first11 + str(d12)


def access_key(cuf, dhemi, cnpj, model, serie, number, tp_emis, code):
    """The 44-character access key and its check digit."""
    key43 = "%02d%s%s%s%02d%03d%09d%d%08d" % (cuf, dhemi[2:4], dhemi[5:7], cnpj.rjust(14, "0"), model, serie,
                                              number, tp_emis, code)
    return key43 + str(mod11(key43))


def numeric_code(number, seed):
    """An 8-digit numeric code of the key (cCT / cMDF): never the document's
    number, as the authority demands."""
    code = seed % 100000000
    return code + 1 if code == number else code


def el(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def group(name, *children):
    return "<%s>%s</%s>" % (name, "".join(children), name)


def address(tag, street, number, municipality, uf):
    cmun, xmun, cep = municipality
    return group(tag, el("xLgr", street), el("nro", number), el("xBairro", "CENTRO"), el("cMun", cmun),
                 el("xMun", xmun), el("CEP", cep), el("UF", uf))


class Emitter:
    def __init__(self, cnpj, uf, ie):
        self.cnpj = cnpj
        self.uf = uf
        self.ie = ie
        self.cuf, cmun, xmun, cep, self.uf_dest = STATES[uf]
        self.capital = (cmun, xmun, cep)
        _, dcmun, dxmun, dcep, _ = STATES[self.uf_dest]
        self.destination = (dcmun, dxmun, dcep)
        self.name = "EMPRESA DEMONSTRACAO LTDA"


def ide_places(prefix_env, e):
    cmun, xmun, _ = e.capital
    return [el("cMun" + prefix_env, cmun), el("xMun" + prefix_env, xmun), el("UF" + prefix_env, e.uf)]


def cte_emit(e):
    return group("emit", el("CNPJ", e.cnpj), el("IE", e.ie), el("xNome", e.name), el("xFant", "DEMONSTRACAO"),
                 address("enderEmit", "AVENIDA PAULISTA", "1000", e.capital, e.uf), el("CRT", "3"))


def ibs_cbs(value):
    """ICMS at 12 % and the IBS/CBS group with the 2026 test rates (0.1 % and
    0.9 %); vTotDFe is the service value, those two being informative in 2026."""
    v = float(value)
    ibs, cbs = round(v * 0.001, 2), round(v * 0.009, 2)
    return group(
        "imp",
        group("ICMS", group("ICMS00", el("CST", "00"), el("vBC", value), el("pICMS", "12.00"),
                            el("vICMS", "%.2f" % round(v * 0.12, 2)))),
        group("IBSCBS", el("CST", "000"), el("cClassTrib", "000001"),
              group("gIBSCBS", el("vBC", value),
                    group("gIBSUF", el("pIBSUF", "0.1000"), el("vIBSUF", "%.2f" % ibs)),
                    group("gIBSMun", el("pIBSMun", "0.0000"), el("vIBSMun", "0.00")),
                    el("vIBS", "%.2f" % ibs),
                    group("gCBS", el("pCBS", "0.9000"), el("vCBS", "%.2f" % cbs)))),
        el("vTotDFe", value))


def road_cte(e, number, dhemi):
    """CT-e 4.00 of a road freight from the emitter's capital to the
    neighbouring state's, the shipper paying; returns (key, xml)."""
    serie, model = 1, 57
    code = numeric_code(number, 10203040 + number)
    key = access_key(e.cuf, dhemi, e.cnpj, model, serie, number, 1, code)
    dcmun, dxmun, _ = e.destination
    shipper, consignee = cnpj_of(SHIPPER_BASE), cnpj_of(CONSIGNEE_BASE)
    nfe_key43 = "%02d%s%s55001%09d1%08d" % (e.cuf, dhemi[2:4] + dhemi[5:7], shipper, 555 + number % 1000, 87654321)
    nfe_key = nfe_key43 + str(mod11(nfe_key43))
    ide = group(
        "ide", el("cUF", e.cuf), el("cCT", "%08d" % code), el("CFOP", "6353"),
        el("natOp", "PRESTACAO DE SERVICO DE TRANSPORTE"), el("mod", model), el("serie", serie), el("nCT", number),
        el("dhEmi", dhemi), el("tpImp", 1), el("tpEmis", 1), el("cDV", key[-1]), el("tpAmb", 2), el("tpCTe", 0),
        el("procEmi", 0), el("verProc", "SEFAZ-MONITOR-DEMO"), *ide_places("Env", e), el("modal", "01"),
        el("tpServ", 0), *ide_places("Ini", e), el("cMunFim", dcmun), el("xMunFim", dxmun),
        el("UFFim", e.uf_dest), el("retira", 1), el("indIEToma", 1), group("toma3", el("toma", 0)))
    compl = group("compl", el("xObs", "Exemplo de CT-e rodoviario para a demonstracao"))
    rem = group("rem", el("CNPJ", shipper), el("IE", ie_sp("33444555", "00")), el("xNome", HOMOLOGACAO_CTE),
                address("enderReme", "RUA DO EXPEDIDOR", "200", e.capital, e.uf))
    dest = group("dest", el("CNPJ", consignee), el("IE", "ISENTO"), el("xNome", HOMOLOGACAO_CTE),
                 address("enderDest", "RUA DO DESTINATARIO", "300", e.destination, e.uf_dest))
    vprest = group("vPrest", el("vTPrest", "1500.00"), el("vRec", "1500.00"),
                   group("Comp", el("xNome", "FRETE PESO"), el("vComp", "1200.00")),
                   group("Comp", el("xNome", "PEDAGIO"), el("vComp", "300.00")))
    norm = group(
        "infCTeNorm",
        group("infCarga", el("vCarga", "32000.00"), el("proPred", "ELETRODOMESTICOS"),
              group("infQ", el("cUnid", "01"), el("tpMed", "PESO BRUTO"), el("qCarga", "1850.0000")),
              group("infQ", el("cUnid", "03"), el("tpMed", "VOLUMES"), el("qCarga", "40.0000"))),
        group("infDoc", group("infNFe", el("chave", nfe_key))),
        '<infModal versaoModal="4.00">' + group("rodo", el("RNTRC", "12345678")) + "</infModal>")
    body = ide + compl + cte_emit(e) + rem + dest + vprest + ibs_cbs("1500.00") + norm
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<CTe xmlns="%s"><infCte versao="4.00" Id="CTe%s">%s'
           "</infCte></CTe>\n" % (NS_CTE, key, body))
    return key, xml, nfe_key


def cte_os(e, number, dhemi):
    """CT-e OS 4.00 of a passenger charter within the emitter's city."""
    serie, model = 1, 67
    code = numeric_code(number, 20304050 + number)
    key = access_key(e.cuf, dhemi, e.cnpj, model, serie, number, 1, code)
    cmun, xmun, _ = e.capital
    ide = group(
        "ide", el("cUF", e.cuf), el("cCT", "%08d" % code), el("CFOP", "5357"), el("natOp", "TRANSPORTE DE PESSOAS"),
        el("mod", model), el("serie", serie), el("nCT", number), el("dhEmi", dhemi), el("tpImp", 1),
        el("tpEmis", 1), el("cDV", key[-1]), el("tpAmb", 2), el("tpCTe", 0), el("procEmi", 0),
        el("verProc", "SEFAZ-MONITOR-DEMO"), *ide_places("Env", e), el("modal", "01"), el("tpServ", 6),
        el("indIEToma", 9), *ide_places("Ini", e), el("cMunFim", cmun), el("xMunFim", xmun), el("UFFim", e.uf))
    toma = group("toma", el("CNPJ", cnpj_of(TAKER_BASE)), el("xNome", HOMOLOGACAO_CTE),
                 address("enderToma", "RUA DO TOMADOR", "400", e.capital, e.uf))
    vprest = group("vPrest", el("vTPrest", "800.00"), el("vRec", "800.00"),
                   group("Comp", el("xNome", "FRETAMENTO"), el("vComp", "800.00")))
    norm = group("infCTeNorm", group("infServico", el("xDescServ", "FRETAMENTO EVENTUAL"),
                                     group("infQ", el("qCarga", "42.0000"))),
                 '<infModal versaoModal="4.00">' + group("rodoOS", el("TAF", "123456789012")) + "</infModal>")
    body = ide + cte_emit(e) + toma + vprest + ibs_cbs("800.00") + norm
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<CTeOS xmlns="%s" versao="4.00"><infCte versao="4.00" '
           'Id="CTe%s">%s</infCte></CTeOS>\n' % (NS_CTE, key, body))
    return key, xml


def mdfe(e, number, dhemi, cte_key):
    """MDF-e 3.00 of the road CT-e's trip, one truck and its driver."""
    serie, model = 1, 58
    code = numeric_code(number, 30405060 + number)
    key = access_key(e.cuf, dhemi, e.cnpj, model, serie, number, 1, code)
    cmun, xmun, _ = e.capital
    dcmun, dxmun, _ = e.destination
    ide = group(
        "ide", el("cUF", e.cuf), el("tpAmb", 2), el("tpEmit", 1), el("mod", model), el("serie", serie),
        el("nMDF", number), el("cMDF", "%08d" % code), el("cDV", key[-1]), el("modal", 1), el("dhEmi", dhemi),
        el("tpEmis", 1), el("procEmi", 0), el("verProc", "SEFAZ-MONITOR-DEMO"), el("UFIni", e.uf),
        el("UFFim", e.uf_dest), group("infMunCarrega", el("cMunCarrega", cmun), el("xMunCarrega", xmun)))
    emit = group("emit", el("CNPJ", e.cnpj), el("IE", e.ie), el("xNome", HOMOLOGACAO_MDFE),
                 address("enderEmit", "AVENIDA PAULISTA", "1000", e.capital, e.uf))
    rodo = group(
        "rodo", group("infANTT", el("RNTRC", "12345678")),
        group("veicTracao", el("cInt", "1"), el("placa", "ABC1D23"), el("tara", "8000"), el("capKG", "20000"),
              group("condutor", el("xNome", "JOSE DA SILVA"), el("CPF", DRIVER_CPF)), el("tpRod", "03"),
              el("tpCar", "02"), el("UF", e.uf)))
    infdoc = group("infDoc", group("infMunDescarga", el("cMunDescarga", dcmun), el("xMunDescarga", dxmun),
                                   group("infCTe", el("chCTe", cte_key))))
    seg = group("seg", group("infResp", el("respSeg", 1)),
                group("infSeg", el("xSeg", "SEGURADORA DE DEMONSTRACAO"), el("CNPJ", cnpj_of("667778880001"))),
                el("nApol", "APOLICE0001"), el("nAver", "AVERBACAO0001"))
    prod = group("prodPred", el("tpCarga", "05"), el("xProd", "ELETRODOMESTICOS"))
    tot = group("tot", el("qCTe", 1), el("vCarga", "32000.00"), el("cUnid", "01"), el("qCarga", "1850.0000"))
    body = (ide + emit + '<infModal versaoModal="3.00">' + rodo + "</infModal>" + infdoc + seg + prod + tot)
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<MDFe xmlns="%s"><infMDFe versao="3.00" Id="MDFe%s">%s'
           "</infMDFe></MDFe>\n" % (NS_MDFE, key, body))
    return key, xml


def later(dhemi, hours):
    """`dhemi` moved by `hours`, in its own offset."""
    t = datetime.datetime.fromisoformat(dhemi) + datetime.timedelta(hours=hours)
    return t.isoformat()


def delivery_hash(key, image_base64):
    """hashEntrega: SHA-1 of the CT-e's key followed by the Base64 of the
    delivery's picture, in Base64."""
    return base64.b64encode(hashlib.sha1((key + image_base64).encode()).digest()).decode()


# The delivery's picture (a stand-in: the demo has no camera).
DELIVERY_PICTURE = base64.b64encode(b"comprovante de entrega: assinatura do recebedor").decode()


def carta_correcao(cte_xml):
    return {
        "nSeqEvento": 1,
        "cte": base64.b64encode(cte_xml.encode()).decode(),
        "correcoes": [
            ["compl", "xObs", "Entrega somente em horário comercial"],
            ["dest", "fone", "2133334444"],
        ],
    }


def comprovante_entrega(e, key, nfe_key, dhemi):
    when = later(dhemi, 8)
    lat, lon = ("-22.906847", "-43.172897") if e.uf_dest == "RJ" else ("-23.550520", "-46.633308")
    return {
        "chave": key,
        "tpEvento": 110180,
        "nSeqEvento": 1,
        "detalhe": {
            # The authorization's protocol: a fresh demo's first CT-e of the state
            # has this one; put the one transmite-cte answered.
            "nProt": "1%02d%s0000000001" % (e.cuf, dhemi[2:4]),
            "dhEntrega": when,
            "nDoc": "12345678909",
            "xNome": "MARIA RECEBEDORA",
            "latitude": lat,
            "longitude": lon,
            "hashEntrega": delivery_hash(key, DELIVERY_PICTURE),
            "dhHashEntrega": when,
            "infEntrega": [{"chNFe": nfe_key}],
        },
    }


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def json_text(value):
    return json.dumps(value, ensure_ascii=False, indent=2) + "\n"


def main(argv):
    p = argparse.ArgumentParser(description="Writes the examples for one emitter.")
    p.add_argument("--cnpj", default=os.environ.get("SEFAZ_DEMO_CNPJ") or DEFAULT_CNPJ,
                   help="emitter's CNPJ, numeric or alphanumeric (default: SEFAZ_DEMO_CNPJ or %s)" % DEFAULT_CNPJ)
    p.add_argument("--uf", default="SP", help="emitter's state (default SP)")
    p.add_argument("--ie", default=ie_sp("11122233", "00"), help="emitter's state registration")
    p.add_argument("--numero", type=int, default=1, help="number of each document (default 1)")
    p.add_argument("--dhemi", default=DEFAULT_DHEMI, help="emission date-time with offset (default %s)" % DEFAULT_DHEMI)
    p.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"),
                   help="output folder (default: the checkout's examples/)")
    a = p.parse_args(argv)

    cnpj, uf = a.cnpj.upper(), a.uf.upper()
    if not cnpj_valid(cnpj):
        p.error("CNPJ %s: wrong length, characters or check digits" % a.cnpj)
    if uf not in STATES:
        p.error("unknown state %s" % a.uf)
    if not 1 <= a.numero <= 999999999:
        p.error("--numero must be from 1 to 999999999")
    try:
        dhemi = datetime.datetime.fromisoformat(a.dhemi)
    except ValueError:
        p.error("--dhemi %s is not a date-time" % a.dhemi)
    if dhemi.utcoffset() is None:
        p.error("--dhemi %s has no offset" % a.dhemi)
    dhemi_text = dhemi.replace(microsecond=0).isoformat()

    e = Emitter(cnpj, uf, a.ie)
    assert cpf_valid(DRIVER_CPF)
    cte_key, cte_xml, nfe_key = road_cte(e, a.numero, dhemi_text)
    _, os_xml = cte_os(e, a.numero, dhemi_text)
    _, mdfe_xml = mdfe(e, a.numero, dhemi_text, cte_key)

    os.makedirs(a.out, exist_ok=True)
    out = lambda name: os.path.join(a.out, name)
    write(out("cte-rodoviario-4.00.xml"), cte_xml)
    write(out("cte-os-4.00.xml"), os_xml)
    write(out("mdfe-3.00.xml"), mdfe_xml)
    write(out("carta-correcao.json"), json_text(carta_correcao(cte_xml)))
    write(out("comprovante-entrega.json"), json_text(comprovante_entrega(e, cte_key, nfe_key, dhemi_text)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
