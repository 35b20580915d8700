#!/bin/bash
# The tests' own PKI, made with openssl alone (no prompts, a few seconds):
#   make-test-pki.sh OUTDIR PUBLISHER_COMMON_NAME PUBLISHER_ORGANIZATION
# Trusted (only inside the test prefixes): root -> ca (issuing CA) -> the signers
#   publisher   the publisher's names, code signing: what the test build signs with
#   expired     the publisher's names, code signing, valid in 2020 only
#   serverauth  the publisher's names, for server authentication only
#   noeku       the publisher's names, no extended key usage at all
#   other       another publisher's names, code signing
# Untrusted: untrusted-root (the trusted root's names, another key) -> untrusted, with the
#   publisher's names and code signing.
# For each signer NAME: NAME.key, NAME-chain.pem (the signer, its CA, its root: what
# osslsigncode -certs takes); publisher-leaf.pem (the signer alone: a chain that cannot be
# completed); root.cer (the trusted root, DER, for the prefix's store).
set -euo pipefail
out=${1:?usage: make-test-pki.sh OUTDIR COMMON_NAME ORGANIZATION}
cn=${2:?publisher common name}
org=${3:?publisher organisation}
mkdir -p "$out"
cd "$out"
rm -rf ./*.key ./*.crt ./*.pem ./*.cer ./*.cnf ca-db

# One extension file; each certificate picks its section.
cat >ext.cnf <<'CNF'
[root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ica]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[codesign]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[serverauth]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[noeku]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
CNF

# A subject from names that may hold "/" or "=": openssl's -subj escapes them with "\".
subject() { printf '/O=%s/CN=%s' "$(printf '%s' "$1" | sed 's/[\/=]/\\&/g')" "$(printf '%s' "$2" | sed 's/[\/=]/\\&/g')"; }
key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key" 2>/dev/null; }

# issue NAME ISSUER SUBJECT SECTION
issue() {
  key "$1"
  openssl req -new -sha256 -key "$1.key" -subj "$3" -utf8 -out "$1.csr"
  openssl x509 -req -sha256 -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -set_serial "0x$(openssl rand -hex 8)" \
    -days 825 -extfile ext.cnf -extensions "$4" -out "$1.crt" 2>/dev/null
  rm -f "$1.csr"
}

# Roots: openssl req -x509 takes extensions from a configuration section only.
mkroot() {
  key "$1"
  openssl req -new -x509 -sha256 -key "$1.key" -subj "$2" -utf8 -days 3650 \
    -config <(printf '[req]\ndistinguished_name=dn\n[dn]\n'; cat ext.cnf) -extensions root -out "$1.crt"
}

publisher=$(subject "$org" "$cn")
mkroot root "$(subject "$org" "$cn Root CA")"
key ca
openssl req -new -sha256 -key ca.key -subj "$(subject "$org" "$cn Code Signing CA")" -utf8 -out ca.csr
openssl x509 -req -sha256 -in ca.csr -CA root.crt -CAkey root.key -set_serial "0x$(openssl rand -hex 8)" \
  -days 3650 -extfile ext.cnf -extensions ica -out ca.crt 2>/dev/null
rm -f ca.csr
issue publisher ca "$publisher" codesign
issue serverauth ca "$publisher" serverauth
issue noeku ca "$publisher" noeku
issue other ca "$(subject "Other $org" "Other $cn")" codesign
mkroot untrusted-root "$(subject "$org" "$cn Root CA")"
issue untrusted untrusted-root "$publisher" codesign

# Expired: openssl 3.0's x509 and req cannot backdate, "openssl ca" can.
mkdir -p ca-db && : >ca-db/index.txt
openssl rand -hex 8 >ca-db/serial
cat >ca.cnf <<'CNF'
[ca]
default_ca = test
[test]
database = ca-db/index.txt
new_certs_dir = ca-db
serial = ca-db/serial
default_md = sha256
policy = any
unique_subject = no
email_in_dn = no
[any]
organizationName = supplied
commonName = supplied
CNF
key expired
openssl req -new -sha256 -key expired.key -subj "$publisher" -utf8 -out expired.csr
openssl ca -batch -notext -utf8 -preserveDN -config ca.cnf -cert ca.crt -keyfile ca.key \
  -startdate 20200101000000Z -enddate 20210101000000Z \
  -extfile ext.cnf -extensions codesign -in expired.csr -out expired.crt 2>/dev/null
rm -rf expired.csr ca-db ca.cnf

for n in publisher serverauth noeku other expired; do cat "$n.crt" ca.crt root.crt >"$n-chain.pem"; done
cat untrusted.crt untrusted-root.crt >untrusted-chain.pem
cp publisher.crt publisher-leaf.pem
openssl x509 -in root.crt -outform DER -out root.cer
rm -f ./*.crt ext.cnf
