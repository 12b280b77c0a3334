#!/usr/bin/env bash
# Validates AppStream descriptions with this release's appstreamcli, strictly: every
# warning and error fails, pedantic hints are shown.
#   bash scripts/validate_appstream.sh FILE.metainfo.xml...   each description
#   bash scripts/validate_appstream.sh --tree DIR             an installed tree, as lintian
#                                                             does (the desktop entry too)
#   bash scripts/validate_appstream.sh --lowered              says whether this validator
#                                                             lowers the one tag (status 0)
#
# One tag alone is lowered, to an info that still shows in the output: url-homepage-missing.
# The project has no home page yet and names no made-up one (see the README, "Home page and
# screenshots"); AppStream 1.0 (Debian 13) warns about that, 0.16 (Debian 12) has no such
# check and refuses to override a tag it does not know, so the tag is lowered only where
# the validator knows it. Once the description names a home page the tag is never raised.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 FILE.metainfo.xml... | --tree DIR | --lowered" >&2; exit 2; }

# Whether the validator knows the tag: asked of a description of the script's own.
probe=$(mktemp --suffix=.metainfo.xml)
trap 'rm -f "$probe"' EXIT
printf '<?xml version="1.0" encoding="UTF-8"?>\n<component type="generic"><id>org.example.probe</id></component>\n' >"$probe"
lowered=(--override=url-homepage-missing=info)
said=$(LC_ALL=C appstreamcli validate --no-net "${lowered[@]}" "$probe" 2>&1 || true)
case "$said" in *"is not recognized"*) lowered=() ;; esac

case "$1" in
  --lowered) [ ${#lowered[@]} -gt 0 ] ;;
  --tree) appstreamcli validate-tree --no-net ${lowered[@]+"${lowered[@]}"} "$2" ;;
  *) appstreamcli validate --pedantic --no-net ${lowered[@]+"${lowered[@]}"} "$@" ;;
esac
