#!/usr/bin/env bash
# A test PKI for the simulator, made with openssl: a CA, a server certificate
# for 127.0.0.1 / localhost and an A1 certificate for an emitter, with its CNPJ
# in the subject ("NAME:CNPJ") and in the SAN other-name 2.16.76.1.3.3.
#
#   tools/demo/make_pki.sh DIR CNPJ "NAME"
#
# Writes in DIR: ca.pem / ca.key, server.pem / server.key, empresa.pem /
# empresa.key and empresa.pfx (PKCS#12 without password, written last, so its
# presence means the set is whole). Keys are readable by the owner only.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 DIR CNPJ NAME" >&2; exit 2; }
DIR=$1 CNPJ=$2 NAME=$3
mkdir -p "$DIR"
cd "$DIR"
umask 077
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
  -subj "/C=BR/O=ICP-Brasil DEMO/CN=AC DEMO SEFAZ-SIM" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 825 \
  -extfile server.ext 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout empresa.key -out empresa.csr \
  -subj "/C=BR/O=ICP-Brasil/OU=DEMO/CN=$NAME:$CNPJ" 2>/dev/null
printf '%s\n' "subjectAltName=otherName:2.16.76.1.3.3;OCT:$CNPJ" \
  "extendedKeyUsage=clientAuth,emailProtection" "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment" \
  > empresa.ext
openssl x509 -req -in empresa.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out empresa.pem -days 825 \
  -extfile empresa.ext 2>/dev/null
openssl pkcs12 -export -inkey empresa.key -in empresa.pem -certfile ca.pem -out empresa.pfx.tmp -passout pass:
mv empresa.pfx.tmp empresa.pfx
rm -f ./*.csr ./*.ext
