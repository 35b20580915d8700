#!/bin/bash
# Signs a Windows program, library, setup or installer package in place (Authenticode,
# SHA-256, with osslsigncode):
#   sign-file.sh KEY CERTS FILE
# KEY: the private key (PEM); CERTS: the signer's certificate and its chain (PEM). The
# description shown by Windows when it asks about the file is the product's name. No time
# stamp: that would need a time-stamping server, and the build stays off the network.
set -euo pipefail
key=${1:?usage: sign-file.sh KEY CERTS FILE}
certs=${2:?usage: sign-file.sh KEY CERTS FILE}
file=${3:?usage: sign-file.sh KEY CERTS FILE}
signed="$file.signed"
rm -f "$signed"
if ! osslsigncode sign -h sha256 -key "$key" -certs "$certs" -n "Tessaro Notifier" -in "$file" -out "$signed" >/dev/null; then
  rm -f "$signed"
  echo "sign-file.sh: cannot sign $file" >&2
  exit 1
fi
mv -f "$signed" "$file"
