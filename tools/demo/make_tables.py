#!/usr/bin/env python3
"""Writes replacement address tables (CTeServicos.ini, MDFeServicos.ini,
NFeServicos.ini) that send every web service to the SEFAZ simulator.
Each address names the section it stands for ("?secao=MG"), so that the
simulator can check, as the authorisers do, that the SOAP header's cUF is a
state that section serves.

The tables keep the sections and keys of the embedded tables
(src/dfe/services/*.ini); only the service addresses change. Services the
simulator does not play go to a path it answers with a SOAP fault, so that no
request of the demo ever leaves the machine. Addresses printed on documents
(URL-QRCode, URL-Consulta*) and the NF-e WSDL / SOAP action sections stay as
they are.

usage: make_tables.py --port N --source DIR --out DIR
"""

import argparse
import os
import sys

MARKER = "; sefaz-sim demo: replacement table written by tools/demo/run-demo.sh"

# Service name (key stem) -> simulator path, per table.
PATHS = {
    "CTeServicos": {
        "ctestatusservico": "/cte/CTeStatusServico",
        "cteconsultaprotocolo": "/cte/CTeConsultaProtocolo",
        "cterecepcao": "/cte/CTeRecepcao",
        "cterecepcaoos": "/cte/CTeRecepcaoOS",
        "cteretrecepcao": "/cte/CTeRetRecepcao",
        "recepcaoevento": "/cte/CTeRecepcaoEvento",
        "recepcaoeventoan": "/cte/CTeRecepcaoEvento",
        "cteinutilizacao": "/cte/CTeInutilizacao",
        "cteconsultacadastro": "/nfe/CadConsultaCadastro4",
    },
    "MDFeServicos": {
        "mdfestatusservico": "/mdfe/MDFeStatusServico",
        "mdfeconsultaprotocolo": "/mdfe/MDFeConsultaProtocolo",
        "mdferecepcao": "/mdfe/MDFeRecepcao",
        "mdferecepcaosinc": "/mdfe/MDFeRecepcaoSinc",
        "mdferetrecepcao": "/mdfe/MDFeRetRecepcao",
        "recepcaoevento": "/mdfe/MDFeRecepcaoEvento",
        "mdfeconsnaoenc": "/mdfe/MDFeConsNaoEnc",
    },
    "NFeServicos": {
        "nfestatusservico": "/nfe/NFeStatusServico4",
        "nfeconsultaprotocolo": "/nfe/NFeConsultaProtocolo4",
        "nfeconsultacadastro": "/nfe/CadConsultaCadastro4",
    },
}


# Keys whose address depends on the layout version: the 4.00 services are
# other services than the 3.00 ones of the same name.
VERSIONED_PATHS = {
    "CTeServicos": {
        "cterecepcaosinc_4.00": "/cte/CTeRecepcaoSincV4",
        "cterecepcaoos_4.00": "/cte/CTeRecepcaoOSV4",
        "cterecepcaogtve_4.00": "/cte/CTeRecepcaoGTVeV4",
        "cterecepcaosimp_4.00": "/cte/CTeRecepcaoSimpV4",
        "cteconsultaprotocolo_4.00": "/cte/CTeConsultaV4",
        "ctestatusservico_4.00": "/cte/CTeStatusServicoV4",
        "recepcaoevento_4.00": "/cte/CTeRecepcaoEventoV4",
    },
}


def stem(key):
    """CTeStatusServico_3.00 -> ctestatusservico"""
    head, sep, tail = key.rpartition("_")
    if sep and tail.replace(".", "").isdigit():
        return head.lower()
    return key.lower()


def place(section):
    """CTe_SVC-SP_P -> SVC-SP (the section's place, between model and environment)"""
    parts = section.split("_")
    return "_".join(parts[1:-1]) if len(parts) >= 3 else ""


def convert(text, table, base):
    out = [MARKER]
    section = ""
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped[1:-1]
        elif "=" in stripped and not stripped.startswith(";"):
            key, value = (part.strip() for part in stripped.split("=", 1))
            is_address = value.lower().startswith(("http://", "https://"))
            indirection = section.upper().startswith(("WSDL_", "SOAP_"))
            printed = key.upper().startswith("URL-")
            if is_address and not indirection and not printed:
                path = VERSIONED_PATHS.get(table, {}).get(key.lower())
                if path is None:
                    path = PATHS[table].get(stem(key), "/nao-simulado/" + stem(key))
                if place(section):
                    path += "?secao=" + place(section)
                line = key + "=" + base + path
        out.append(line)
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    base = "https://127.0.0.1:%d" % args.port
    for table in PATHS:
        source = os.path.join(args.source, table + ".ini")
        target = os.path.join(args.out, table + ".ini")
        with open(source, encoding="utf-8") as f:
            text = f.read()
        if os.path.exists(target):
            with open(target, encoding="utf-8", errors="replace") as f:
                if not f.readline().startswith(MARKER):
                    sys.exit("refusing to replace %s: it is not a demo table (move it away first)" % target)
        tmp = target + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(convert(text, table, base))
        os.replace(tmp, target)


if __name__ == "__main__":
    main()
