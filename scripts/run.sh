#!/usr/bin/env bash
# Sets up, builds and starts the desktop application (or, where it was not
# built, shows the batch front end's help). Without a display (no DISPLAY or
# WAYLAND_DISPLAY, as over ssh or in a container) it runs the application
# on a virtual X server through xvfb-run, which the set-up installs; set
# QT_QPA_PLATFORM=offscreen to run it without any window system instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ ! -x build/zorvan ]; then
  exec build/zorvan-batch --help
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "run.sh: no display; starting the application on a virtual X server (xvfb-run)" >&2
    exec xvfb-run -a build/zorvan "$@"
  fi
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset) and no xvfb-run;" \
    "install xvfb or set QT_QPA_PLATFORM=offscreen" >&2
  exit 1
fi
exec build/zorvan "$@"
