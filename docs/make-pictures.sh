#!/usr/bin/env bash
# Remakes the README's pictures: the gallery by cgajulia-render (docs/*.png
# but terminal.png), and the terminal view from a real run in an xterm under a
# private Xvfb (docs/terminal.png). Needs the release build (make build) and
# xvfb, xdotool, imagemagick, xterm and fonts-dejavu-core.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$PWD/build/release/cgajulia
render=$PWD/build/release/cgajulia-render

"$render" -q --seed 1 0.123 -0.745 -o docs/rabbit.png
"$render" -q --seed 6 -m tracer -s 400x300 1.05577 0.243735 -o docs/dendrite-tracer.png
"$render" -q --seed 6 -s 400x300 1.05577 0.243735 -o docs/dendrite-complete.png
"$render" -q --textbook -1 0 -s 400x300 -a 4 --mode potential --palette magma -o docs/basilica.png
"$render" -q 0.390541 0.586788 -s 400x300 -a 3 --mode distance --palette ice -c light-green -o docs/siegel.png
"$render" -q --locus --mark 0.123 -0.745 -s 400x300 -a 2 --mode distance -o docs/locus.png
"$render" -q 0.123 -0.745 -s 400x300 -a 3 --mode inside --palette cga -o docs/rabbit-inside.png
"$render" -q 0 1 -s 400x300 -a 2 --weight 2 --mode depth --palette cga-fire -o docs/dendrite-depth.png
"$render" -q 1 0 -s 400x300 -a 4 --weight 2 -c yellow,blue -o docs/basilica-weight.png

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
server=$!
trap 'kill $server $(jobs -p) 2>/dev/null || true' EXIT
read -r number <&3
export DISPLAY=:$number SDL_AUDIODRIVER=dummy

xterm -geometry 120x42 -fa "DejaVu Sans Mono" -fs 9 -bg black -fg white -title terminal-view \
  -e env -u DISPLAY "$program" 1 0 &
window=$(xdotool search --sync --name terminal-view)
sleep 1.5
import -window "$window" docs/terminal.png
xdotool windowfocus --sync "$window" key space
wait $!
