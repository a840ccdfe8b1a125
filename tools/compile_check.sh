#!/bin/sh
# The libc++ check's compiler launcher: runs the compile command it is given through the
# compiler's front end only (-fsyntax-only: every error and warning of the source, no code made,
# a third of the time), then leaves an empty object file in its place, so that the build sees
# the source as checked and checks it again only once it changes. Nothing links these objects.
#   compile_check.sh COMPILER ARGUMENTS...
set -e
out=
prev=
for arg in "$@"; do
  if [ "$prev" = -o ]; then out=$arg; fi
  prev=$arg
done
"$@" -fsyntax-only
if [ -n "$out" ]; then : >"$out"; fi
