#!/usr/bin/env bash
# Puts a program file at an update location folder: copies it, optionally stamps another version into it,
# writes the version file and signs the copy with an Ed25519 key.
#
#   scripts/make-update.sh --program FILE --out DIR [--version A.B.C.D] [--name NAME] [--key PEM]
#                          [--version-file NAME]
#
# DIR receives NAME (default: the program's file name), NAME.sig (the raw 64-byte signature) and the version
# file (default hoplet.txt) holding the copy's version. Without --version the copy keeps its own version.
# The default key is the demo's TEST key (update-keys/demo/private.pem): fit for the demo and the tests only.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PYTHON=/usr/bin/python3

fail() {
    echo "make-update: $*" >&2
    exit 1
}
usage() {
    sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
    exit "${1:-1}"
}

program="" out="" version="" name="" key=$REPO/update-keys/demo/private.pem version_file=hoplet.txt
while [ $# -gt 0 ]; do
    case $1 in
    --program) program=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --version) version=${2:?}; shift 2 ;;
    --name) name=${2:?}; shift 2 ;;
    --key) key=${2:?}; shift 2 ;;
    --version-file) version_file=${2:?}; shift 2 ;;
    -h | --help) usage 0 ;;
    *) fail "unknown option $1 (see --help)" ;;
    esac
done
[ -n "$program" ] && [ -n "$out" ] || usage
[ -f "$program" ] || fail "no program file at $program"
[ -f "$key" ] || fail "no signing key at $key"
[ -n "$name" ] || name=$(basename "$program")
case $name in */* | "" | . | ..) fail "--name must be a plain file name" ;; esac
if [ -n "$version" ] && ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    fail "--version must be four numbers joined by dots"
fi

mkdir -p "$out"
target=$out/$name
tmp=$target.part
cp "$program" "$tmp"

# Stamps the version (when given) over the file's version record, or appends a record to a file without one,
# and prints the version the file then carries.
actual=$("$PYTHON" - "$tmp" "$version" "$program" <<'PYEOF'
import struct, sys
path, version = sys.argv[1], sys.argv[2]
tag = b"\x01" + b"BN-FILE-VERSIO" + b"\x02"
data = bytearray(open(path, "rb").read())
at = data.find(tag)
if version:
    parts = [int(p) for p in version.split(".")]
    if any(p > 65535 for p in parts):
        sys.exit("make-update: every part of --version must be at most 65535")
    record = struct.pack("<4H", *parts)
    if at >= 0 and at + len(tag) + 8 <= len(data):
        data[at + len(tag):at + len(tag) + 8] = record
    else:
        data += tag + record
        at = len(data) - len(tag) - 8
    open(path, "wb").write(data)
if at < 0 or at + len(tag) + 8 > len(data):
    sys.exit("make-update: %s carries no version; give one with --version" % sys.argv[3])
print(".".join(str(n) for n in struct.unpack_from("<4H", data, at + len(tag))))
PYEOF
) || { rm -f "$tmp"; exit 1; }

chmod 755 "$tmp"
mv -f "$tmp" "$target"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$target" -out "$target.sig" ||
    fail "could not sign $target with $key"
printf '%s\n' "$actual" >"$out/$version_file"
echo "update location $out: $name $actual, $name.sig, $version_file"
