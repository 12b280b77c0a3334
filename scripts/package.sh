#!/usr/bin/env bash
# Builds the Debian package and checks it with Debian's own validators.
#   bash scripts/package.sh               builds build-package/zorbex_VERSION_ARCH.deb
#   bash scripts/package.sh --from DIR    packages what the build folder DIR has built
#   bash scripts/package.sh --fresh-root  then installs the package into a fresh minimal
#                                         root of this machine's Debian release, starts it
#                                         there as an ordinary user, hosts, and removes it
set -euo pipefail
cd "$(dirname "$0")/.."

from=""
fresh=0
while [ $# -gt 0 ]; do
  case "$1" in
    --from) from=$2; shift 2 ;;
    --fresh-root) fresh=1; shift ;;
    *) echo "usage: $0 [--from BUILD-FOLDER] [--fresh-root]" >&2; exit 2 ;;
  esac
done

echo "== the tools it needs, from Debian's packages"
bash scripts/setup.sh
if [ -z "$from" ]; then
  from=build-package
  echo "== a release build with Debian's hardening flags, in $from/ (a minute or two)"
  # Debian's own compiler and linker flags, with all of its hardening, for what is shipped.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    bash scripts/build.sh "$from" -DCMAKE_BUILD_TYPE=Release -DZORBEX_TESTS=OFF -DZORBEX_BENCH=OFF >/dev/null
fi
rm -f "$from"/zorbex_*.deb
echo "== the package, made by CPack"
(cd "$from" && cpack -G DEB >cpack.log 2>&1) || { cat "$from/cpack.log"; exit 1; }
deb=$(ls "$from"/zorbex_*.deb)
echo "== $deb: $(du -k "$deb" | cut -f1) kB, $(dpkg-deb -f "$deb" Installed-Size) kB installed"
echo "   Depends: $(dpkg-deb -f "$deb" Depends)"

echo "== the validators"
desktop-file-validate data/*.desktop
bash scripts/validate_appstream.sh "$from"/data/*.metainfo.xml
tree=$(mktemp -d)
dpkg-deb -x "$deb" "$tree"
echo "the package's tree, as lintian validates it:"
bash scripts/validate_appstream.sh --tree "$tree" || { rm -rf "$tree"; exit 1; }
rm -rf "$tree"
warnings=$(MANWIDTH=80 man --warnings -l data/zorbex.6 2>&1 >/dev/null)
if [ -n "$warnings" ]; then echo "$warnings"; exit 1; fi
echo "manual page renders without warnings"
# Lintian runs appstreamcli validate-tree itself, with no way to lower a tag: where this
# release's validator lowers url-homepage-missing, the tree passed that same validation
# just above with only that tag lowered, and lintian's report of it is left out.
lint=(--fail-on error,warning)
if bash scripts/validate_appstream.sh --lowered; then
  lint+=(--suppress-tags appstream-metadata-validation-failed)
  echo "lintian: appstream-metadata-validation-failed left out (url-homepage-missing, validated above)"
fi
lintian "${lint[@]}" "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian "${lint[@]}" "$deb" >/dev/null 2>&1
echo "lintian: no errors, no warnings"

[ $fresh -eq 1 ] || exit 0
exec bash scripts/fresh_root_check.sh "$(. /etc/os-release && echo "$VERSION_CODENAME")" "$deb"
