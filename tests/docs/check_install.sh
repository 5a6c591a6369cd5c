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
test -x "$prefix/bin/cgajulia-render"
test -f "$prefix/share/man/man1/cgajulia-render.1"
if [[ -n "${CGAJULIA_EXPLORE_BUILT:-}" ]]; then
  test -x "$prefix/bin/cgajulia-explore"
  test -f "$prefix/share/man/man1/cgajulia-explore.1"
  "$prefix/bin/cgajulia-explore" --version | grep -q '^cgajulia-explore '
fi
out=$(SDL_VIDEODRIVER=offscreen "$prefix/bin/cgajulia" 1x 0)
test "$out" = 2
"$prefix/bin/cgajulia-render" -q 1 0 -o "$prefix/basilica.png"
test "$(head -c 8 "$prefix/basilica.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a
