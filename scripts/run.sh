#!/usr/bin/env bash
# Sets up, builds and starts the desktop application (or, where it was not
# built, shows the batch front end's help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -x build/zorvan ]; then
  exec build/zorvan "$@"
else
  exec build/zorvan-batch --help
fi
