#!/usr/bin/env bash
# The manual page renders with groff's warnings all on and gives none, and its
# rendering has the sections a reader looks for.
set -euo pipefail
page=$1
warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ -n "$warnings" ]]; then
  echo "groff warns about $page:" >&2
  echo "$warnings" >&2
  exit 1
fi
text=$(groff -man -Tutf8 -ww "$page" 2>&1 | sed 's/.\x08//g')
case $(basename "$page") in
  cgajulia.1) sections=(NAME SYNOPSIS DESCRIPTION "CHOOSING C" NUMBERS KEYS TONE DISPLAY "EXIT STATUS" EXAMPLES) ;;
  cgajulia-explore.1) sections=(NAME SYNOPSIS DESCRIPTION "CHOOSING C" OPTIONS KEYS "EXIT STATUS" EXAMPLES) ;;
  *) sections=(NAME SYNOPSIS DESCRIPTION "CHOOSING C" OPTIONS "EXIT STATUS" EXAMPLES) ;;
esac
for section in "${sections[@]}"; do
  grep -q "^$section" <<<"$text" || { echo "no section $section" >&2; exit 1; }
done
grep -q "0.123 -0.745" <<<"$text" || { echo "the rabbit's example is missing" >&2; exit 1; }
