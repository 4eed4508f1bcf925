#!/usr/bin/env bash
# Makes the TLS test gateway's certificates into OUT_DIR, fresh on every run:
#   ca.pem / ca.der     the test CA (trusted only by the tests, never by the machine)
#   valid.pem           for localhost and 127.0.0.1, issued by the test CA
#   expired.pem         the same names, valid only in 2020
#   wrong-name.pem      issued by the test CA for another host
#   self-signed.pem     for localhost, signed by itself
#   unknown-issuer.pem  for localhost, issued by a CA nobody trusts
#   wildcard*.pem, cn-only.pem, cn-not-san.pem, upper-case.pem, rsa-1024.pem,
#   ip-san.pem, ip-in-cn.pem, ip-in-dns.pem   the names and keys of the case table (TlsCases.h)
#   constrained-*.pem, nc-*.pem, root-*.pem, rsa-pss-1024.pem, ed25519.pem   chains of the same table
#   root-rsa-1024.der, root-dsa.der   weak roots, trusted like the test CA (ca.pem holds all three)
# Each server .pem holds the certificate followed by its key.
set -euo pipefail
out=${1:?usage: make-certs.sh OUT_DIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
# Every certificate here is signed with a P-256 key, and the signature's r and s are
# random numbers: about one signature in 64 has one of them shorter than 32 bytes.
# Windows verifies those like any other; Wine 8's crypt32 joins r and s without
# padding them to the curve's size and finds the signature invalid, so the chain
# comes back "not signature valid" and a good certificate is refused. Each signing
# command is repeated until both numbers take their whole 32 bytes, so that every
# run of the tests gets certificates that differ only where the case means them to.
# The number's own bytes count, not its encoding: a 31-byte number whose top bit is
# set is encoded in 32 bytes behind a zero byte (asn1parse prints the number itself).
full_size_signature() {  # certificate.crt
  local bit_string
  bit_string=$(openssl asn1parse -in "$1" | tail -n 1 | cut -d: -f1)
  ! openssl asn1parse -in "$1" -strparse "$bit_string" 2>/dev/null | grep 'INTEGER' | sed 's/.*://' |
    grep -qvE '^[0-9A-F]{64}$'
}
sign() {  # certificate.crt command...: runs the signing command until full_size_signature holds
  local crt=$1
  shift
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    "$@" || return 1
    if full_size_signature "$crt"; then return 0; fi
  done
  echo "make-certs.sh: no full-size signature for $crt in 10 attempts" >&2
  return 1
}
ca() {  # name subject
  key "$1.key"
  sign "$1.crt" openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 3650 -sha256 -out "$1.crt" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}
server_ext() {  # subjectAltName
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$1"
}
issue() {  # name issuer subjectAltName [startdate enddate]
  key "$1.key"
  local name=${3#DNS:}
  openssl req -new -key "$1.key" -subj "/CN=${name%%,*}" -out "$1.csr"
  server_ext "$3" >"$1.ext"
  if [ $# -ge 5 ]; then
    # openssl ca is the one command here that takes dates in the past.
    mkdir -p "db-$1"
    : >"db-$1/index.txt"
    cat >"$1.cnf" <<CNF
[ca]
default_ca = test
[test]
database = db-$1/index.txt
new_certs_dir = db-$1
serial = db-$1/serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
CNF
    echo 1000 >"db-$1/serial"
    sign "$1.crt" openssl ca -batch -config "$1.cnf" -cert "$2.crt" -keyfile "$2.key" -in "$1.csr" -out "$1.crt" \
      -startdate "$4" -enddate "$5" -extfile "$1.ext" -notext 2>/dev/null
  else
    sign "$1.crt" openssl x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -days 825 -sha256 \
      -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  fi
  cat "$1.crt" "$1.key" >"$out/$1.pem"
}

ca ca "Mivora Test CA"
ca stranger "Unknown Test CA"
issue valid ca "DNS:localhost,IP:127.0.0.1"
issue expired ca "DNS:localhost,IP:127.0.0.1" 20200101000000Z 20201231000000Z
issue wrong-name ca "DNS:gateway.invalid"
issue unknown-issuer stranger "DNS:localhost,IP:127.0.0.1"

# The names each backend must read alike. Names with more labels than localhost are
# spelled so that the system's resolver reads them as 127.0.0.1 without a hosts file
# or DNS (its short and hex forms: 127.0.1, 127.1, 0x7f.0.0.1); to TLS they are names
# like any other, as only a.b.c.d is an address there.
leaf() {  # name "/CN=..." (or "/O=..." for none) subjectAltName (or "" for none) [key algorithm options]
  local name=$1 subject=$2 san=$3
  shift 3
  if [ $# -gt 0 ]; then openssl genpkey "$@" -out "$name.key" 2>/dev/null; else key "$name.key"; fi
  openssl req -new -key "$name.key" -subj "$subject" -out "$name.csr"
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' >"$name.ext"
  if [ -n "$san" ]; then printf 'subjectAltName=%s\n' "$san" >>"$name.ext"; fi
  sign "$name.crt" openssl x509 -req -in "$name.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -days 825 -sha256 \
    -extfile "$name.ext" -out "$name.crt" 2>/dev/null
  cat "$name.crt" "$name.key" >"$out/$name.pem"
}
leaf wildcard "/CN=*.0.1" "DNS:*.0.1"                 # for 127.0.1: one label under two
leaf wildcard-tld "/CN=*.1" "DNS:*.1"                 # for 127.1: a wildcard right under the top
leaf wildcard-apex "/CN=*.127.1" "DNS:*.127.1"        # for 127.1 itself
leaf wildcard-partial "/CN=1*.0.1" "DNS:1*.0.1"       # for 127.0.1: part of a label
leaf cn-only "/CN=localhost" ""
leaf cn-not-san "/CN=localhost" "DNS:gateway.invalid"
leaf upper-case "/CN=LOCALHOST" "DNS:LOCALHOST"
leaf rsa-1024 "/CN=localhost" "DNS:localhost" -algorithm RSA -pkeyopt rsa_keygen_bits:1024
leaf ip-san "/CN=Mivora test gateway" "IP:127.0.0.1"
leaf ip-in-cn "/CN=127.0.0.1" ""
leaf ip-in-dns "/CN=127.0.0.1" "DNS:127.0.0.1"
key self-signed.key
sign self-signed.crt openssl req -x509 -new -key self-signed.key -subj "/CN=localhost" -days 825 -sha256 -out self-signed.crt \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -addext "extendedKeyUsage=serverAuth"
cat self-signed.crt self-signed.key >"$out/self-signed.pem"
cp ca.crt "$out/ca.pem"
openssl x509 -in ca.crt -outform DER -out "$out/ca.der"

# --- Name constraints: leaves for localhost under intermediates of the test CA that
# limit the names they may issue for; the server sends leaf and intermediate.
#   constrained-outside.pem   its intermediate permits only gateway.invalid
#   constrained-excluded.pem  its intermediate excludes localhost
#   constrained-inside.pem    its intermediate permits only localhost (accepted)
constrained() {  # name nameConstraints
  key "$1-ca.key"
  openssl req -new -key "$1-ca.key" -subj "/CN=Mivora Test Intermediate $1" -out "$1-ca.csr"
  printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\nnameConstraints=critical,%s\n' \
    "$2" >"$1-ca.ext"
  sign "$1-ca.crt" openssl x509 -req -in "$1-ca.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -days 825 -sha256 \
    -extfile "$1-ca.ext" -out "$1-ca.crt" 2>/dev/null
  key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=localhost" -out "$1.csr"
  server_ext "DNS:localhost" >"$1.ext"
  sign "$1.crt" openssl x509 -req -in "$1.csr" -CA "$1-ca.crt" -CAkey "$1-ca.key" -CAcreateserial -days 825 -sha256 \
    -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  cat "$1.crt" "$1-ca.crt" "$1.key" >"$out/$1.pem"
}
constrained constrained-outside "permitted;DNS:gateway.invalid"
constrained constrained-excluded "excluded;DNS:localhost"
constrained constrained-inside "permitted;DNS:localhost"

# --- The host against the chain's name constraints, malformed and oversized
# constraints, and the key floor above the leaf (the rows of kChainServers in
# TlsCases.h, each <name>.pem: leaf, intermediate, key).
# chained name nameConstraints-line "/CN=..." subjectAltName [extra leaf line]: a leaf
# under an intermediate of the test CA that carries the given extension line (raw DER
# where openssl cannot write the shape).
chained() {
  local name=$1 constraints=$2 subject=$3 san=$4 extra=${5:-}
  key "$name-ca.key"
  openssl req -new -key "$name-ca.key" -subj "/CN=Mivora Test Intermediate $name" -out "$name-ca.csr"
  printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n%s\n' \
    "$constraints" >"$name-ca.ext"
  sign "$name-ca.crt" openssl x509 -req -in "$name-ca.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -days 825 \
    -sha256 -extfile "$name-ca.ext" -out "$name-ca.crt" 2>/dev/null
  key "$name.key"
  openssl req -new -key "$name.key" -subj "$subject" -out "$name.csr"
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' >"$name.ext"
  if [ -n "$san" ]; then printf 'subjectAltName=%s\n' "$san" >>"$name.ext"; fi
  if [ -n "$extra" ]; then printf '%s\n' "$extra" >>"$name.ext"; fi
  sign "$name.crt" openssl x509 -req -in "$name.csr" -CA "$name-ca.crt" -CAkey "$name-ca.key" -CAcreateserial \
    -days 825 -sha256 -extfile "$name.ext" -out "$name.crt" 2>/dev/null
  cat "$name.crt" "$name-ca.crt" "$name.key" >"$out/$name.pem"
}
# Permitted 0.1 (127.0.1 and 0x7f.0.1 inside), or localhost only (127.0.1 outside);
# excluded 127.0.1 (0x7f.0.1 still allowed).
chained nc-permitted-san "nameConstraints=critical,permitted;DNS:0.1" "/CN=127.0.1" "DNS:127.0.1"
chained nc-permitted-san-outside "nameConstraints=critical,permitted;DNS:0.1" "/CN=127.1" "DNS:127.1"
chained nc-permitted-wildcard "nameConstraints=critical,permitted;DNS:0.1" "/CN=*.0.1" "DNS:*.0.1"
chained nc-permitted-wildcard-outside "nameConstraints=critical,permitted;DNS:127.0.1" "/CN=*.0.1" "DNS:*.0.1"
chained nc-permitted-cn "nameConstraints=critical,permitted;DNS:localhost" "/CN=localhost" ""
chained nc-permitted-cn-outside "nameConstraints=critical,permitted;DNS:0.1" "/CN=localhost" ""
chained nc-permitted-cn-wildcard "nameConstraints=critical,permitted;DNS:0.1" "/CN=*.0.1" ""
chained nc-permitted-cn-wildcard-outside "nameConstraints=critical,permitted;DNS:localhost" "/CN=*.0.1" ""
chained nc-excluded-san "nameConstraints=critical,excluded;DNS:127.1" "/CN=127.0.1" "DNS:127.0.1"
chained nc-excluded-san-inside "nameConstraints=critical,excluded;DNS:127.0.1" "/CN=127.0.1" "DNS:127.0.1"
chained nc-excluded-wildcard "nameConstraints=critical,excluded;DNS:127.0.1" "/CN=*.0.1" "DNS:*.0.1"
chained nc-excluded-cn "nameConstraints=critical,excluded;DNS:localhost" "/CN=localhost" ""
chained nc-excluded-cn-allowed "nameConstraints=critical,excluded;DNS:127.1" "/CN=localhost" ""
chained nc-excluded-cn-wildcard "nameConstraints=critical,excluded;DNS:127.0.1" "/CN=*.0.1" ""
chained nc-excluded-noncritical "nameConstraints=excluded;DNS:127.0.1" "/CN=*.0.1" "DNS:*.0.1"
chained nc-ip-permitted "nameConstraints=critical,permitted;IP:127.0.0.0/255.0.0.0" "/CN=127.0.0.1" "IP:127.0.0.1"
chained nc-ip-excluded "nameConstraints=critical,excluded;IP:127.0.0.0/255.255.255.0,excluded;DNS:invalid" \
  "/CN=127.0.0.1" "IP:127.0.0.1"
# Malformed: a SEQUENCE with neither subtree, both subtrees empty, a leading period,
# a DNS name that is no name under a permitted subtree, constraints in the leaf.
chained nc-neither "nameConstraints=critical,DER:30:00" "/CN=localhost" "DNS:localhost"
chained nc-empty "nameConstraints=critical,DER:30:04:a0:00:a1:00" "/CN=localhost" "DNS:localhost"
chained nc-leading-period "nameConstraints=critical,permitted;DNS:.0.1" "/CN=127.0.1" "DNS:127.0.1"
chained nc-bad-san "nameConstraints=critical,permitted;DNS:0.1" "/CN=127.0.1" "DNS:127.0.1,DNS:bad..0.1"
chained nc-in-leaf "nameConstraints=critical,permitted;DNS:0.1" "/CN=127.0.1" "DNS:127.0.1" \
  "nameConstraints=permitted;DNS:0.1"
chained nc-in-leaf-critical "nameConstraints=critical,permitted;DNS:0.1" "/CN=127.0.1" "DNS:127.0.1" \
  "nameConstraints=critical,permitted;DNS:0.1"
# 2,048 permitted subtrees over 2,048 names, every name inside one of them: far
# beyond what we compare, whatever the chain engine makes of it.
{
  echo "nameConstraints=critical,@subtrees"
  echo "[subtrees]"
  echo "permitted;DNS.0=0.1"
  for i in $(seq 1 2047); do echo "permitted;DNS.$i=s$i.invalid"; done
} >many-subtrees.cnf
{
  echo "@names"
  echo "[names]"
  echo "DNS.0=127.0.1"
  for i in $(seq 1 2047); do echo "DNS.$i=n$i.0.1"; done
} >many-names.cnf
chained nc-pathological "$(cat many-subtrees.cnf)" "/CN=127.0.1" "$(cat many-names.cnf)"

# Weak roots, trusted like the test CA (in ca.pem, and each as <name>.der for Wine's
# store): RSA of 1024 bits, and DSA (2048 bits); each issues a P-256 leaf for localhost.
rooted() {  # name key-file
  sign "$1.crt" openssl req -x509 -new -key "$2" -subj "/CN=Mivora Test Root $1" -days 3650 -sha256 -out "$1.crt" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  key "$1-leaf.key"
  openssl req -new -key "$1-leaf.key" -subj "/CN=localhost" -out "$1-leaf.csr"
  server_ext "DNS:localhost" >"$1-leaf.ext"
  sign "$1-leaf.crt" openssl x509 -req -in "$1-leaf.csr" -CA "$1.crt" -CAkey "$2" -CAcreateserial -days 825 -sha256 \
    -extfile "$1-leaf.ext" -out "$1-leaf.crt" 2>/dev/null
  cat "$1-leaf.crt" "$1-leaf.key" >"$out/$1.pem"
  openssl x509 -in "$1.crt" -outform DER -out "$out/$1.der"
  cat "$1.crt" >>"$out/ca.pem"
}
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa-1024-root.key 2>/dev/null
rooted root-rsa-1024 rsa-1024-root.key
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -pkeyopt dsa_paramgen_q_bits:256 -out dsa.params 2>/dev/null
openssl genpkey -paramfile dsa.params -out dsa-root.key 2>/dev/null
rooted root-dsa dsa-root.key
leaf rsa-pss-1024 "/CN=localhost" "DNS:localhost" -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:1024
leaf ed25519 "/CN=localhost" "DNS:localhost" -algorithm ED25519
