#!/usr/bin/env bash
# Validates AppStream descriptions with this release's appstreamcli, strictly: every
# warning and error fails, pedantic hints are shown.
#   bash scripts/validate_appstream.sh FILE.metainfo.xml...
#
# One tag alone is lowered, to an info that still shows in the output: url-homepage-missing.
# The project has no home page yet and names no made-up one (see the README, "Home page and
# screenshots"); AppStream 1.0 (Debian 13) warns about that, 0.16 (Debian 12) has no such
# check and refuses to override a tag it does not know, so the tag is lowered only where
# the validator knows it. Once the description names a home page the tag is never raised.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 FILE.metainfo.xml..." >&2; exit 2; }
lowered=(--override=url-homepage-missing=info)
said=$(LC_ALL=C appstreamcli validate --no-net "${lowered[@]}" "$1" 2>&1 || true)
case "$said" in *"is not recognized"*) lowered=() ;; esac
appstreamcli validate --pedantic --no-net ${lowered[@]+"${lowered[@]}"} "$@"
