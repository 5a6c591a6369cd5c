#!/usr/bin/env bash
# Remakes the README's pictures from real runs under a private Xvfb: the window
# (docs/window.png) and the terminal view in an xterm (docs/terminal.png).
# Needs the release build (make build) and xvfb, xdotool, imagemagick, xterm
# and fonts-dejavu-core.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$PWD/build/release/cgajulia
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
server=$!
trap 'kill $server $(jobs -p) 2>/dev/null || true' EXIT
read -r number <&3
export DISPLAY=:$number SDL_AUDIODRIVER=dummy

"$program" 0.123 -0.745 &
window=$(xdotool search --sync --name "cgajulia: c = 0.123")
sleep 1
import -window "$window" docs/window.png
xdotool windowfocus --sync "$window" key space
wait $!

xterm -geometry 120x42 -fa "DejaVu Sans Mono" -fs 9 -bg black -fg white -title terminal-view \
  -e env -u DISPLAY "$program" 1 0 &
window=$(xdotool search --sync --name terminal-view)
sleep 1.5
import -window "$window" docs/terminal.png
xdotool windowfocus --sync "$window" key space
wait $!
