#!/usr/bin/env bash
# A test PKI for the simulator, made with openssl: a CA, a server certificate
# for 127.0.0.1 / localhost and an A1 certificate for an emitter, with its CNPJ
# in the subject ("NAME:CNPJ") and in the SAN other-name 2.16.76.1.3.3.
#
#   tools/demo/make_pki.sh DIR CNPJ "NAME"
#
# CNPJ is numeric (14 digits) or alphanumeric (12 characters 0-9 / A-Z and 2
# check digits, e.g. 12ABC34501DE35); lower-case letters are taken as upper
# case, and a CNPJ with wrong check digits is refused before anything is
# written. Writes in DIR: ca.pem / ca.key, server.pem / server.key,
# empresa.pem / empresa.key and empresa.pfx (PKCS#12 without password, written
# last, so its presence means the set is whole). Keys are readable by the
# owner only.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 DIR CNPJ NAME" >&2; exit 2; }
DIR=$1 CNPJ=$(printf '%s' "$2" | tr 'a-z' 'A-Z') NAME=$3

# Check digit over the characters of $1: each counts as its ASCII code minus
# 48, weights 2 to 9 from the right, repeated; a remainder below 2 gives 0.
check_digit() {
  local s=$1 n=${#1} sum=0 i
  for ((i = 0; i < n; i++)); do
    sum=$((sum + ($(printf '%d' "'${s:i:1}") - 48) * ((n - 1 - i) % 8 + 2)))
  done
  local r=$((sum % 11))
  echo $((r < 2 ? 0 : 11 - r))
}
if ! [[ $CNPJ =~ ^[0-9A-Z]{12}[0-9]{2}$ ]] || [ "$(check_digit "${CNPJ:0:12}")" != "${CNPJ:12:1}" ] ||
  [ "$(check_digit "${CNPJ:0:13}")" != "${CNPJ:13:1}" ]; then
  echo "$0: CNPJ \"$2\" inválido (12 caracteres 0-9 / A-Z e 2 dígitos verificadores corretos)" >&2
  exit 2
fi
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
