#!/usr/bin/env bash
# Runs the tests of the demo video site and of the gdata client package with Debian's python3.
set -uo pipefail
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PYTHON=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1
status=0
for folder in site/tests python/tests; do
    echo "== $folder"
    "$PYTHON" -m unittest discover -s "$REPO/$folder" -p 'test_*.py' "$@" || status=1
done
exit $status
