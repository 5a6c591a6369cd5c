#!/usr/bin/env bash
# Installing under a prefix of the user's choice gives bin/cgajulia and the
# manual page in share/man/man1, and the installed program runs.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
test -x "$prefix/bin/cgajulia"
test -f "$prefix/share/man/man1/cgajulia.1"
out=$(SDL_VIDEODRIVER=offscreen "$prefix/bin/cgajulia" 1x 0)
test "$out" = 2
