#!/usr/bin/env bash
# Fails when a folder includes one above it. The layers, bottom up: ui and number (each
# on its own), field, net, lobby, app. The tests, benchmarks, fuzz targets and tools sit
# above them all. Inside app, its own files stand on its folders: view, network and desktop
# side by side, each on toolkit alone.
set -uo pipefail
cd "$(dirname "$0")/.."

declare -A may=(
  [ui]=""
  [number]=""
  [field]="ui number"
  [net]="ui number field"
  [lobby]="ui number field net"
  [app]="ui number field net lobby"
)

# Every folder PREFIX/F of the layers named FLOORS includes, of PREFIX's folders, only itself
# and those FLOORS[F] names. Outside app/, a name that is none of the layers is not ours
# (Qt's, std's); inside it, a file of app/ itself lies above all its folders.
check() {
  local prefix=$1
  local -n floors=$2
  local folder hit file rest line used
  for folder in "${!floors[@]}"; do
    while IFS= read -r hit; do
      file=${hit%%:*}
      rest=${hit#*:}
      line=${rest%%:*}
      used=$(sed -E "s|.*#include \"$prefix([a-z_]+)[/.].*|\1|" <<<"${rest#*:}")
      [ "$used" = "$folder" ] && continue
      [ -z "$prefix" ] && [ -z "${floors[$used]+x}" ] && continue
      case " ${floors[$folder]} " in *" $used "*) continue ;; esac
      echo "$file:$line: $prefix$folder/ may not include $prefix$used (it lies above or beside it)"
      status=1
    done < <(grep -rnE "^\s*#\s*include \"$prefix[a-z_]+[/.]" "$prefix$folder" --include='*.h' --include='*.cpp')
  done
}

declare -A inApp=(
  [toolkit]=""
  [view]="toolkit"
  [network]="toolkit"
  [desktop]="toolkit"
)
status=0
check "" may
check "app/" inApp
[ $status -eq 0 ] && echo "layers: every include runs down"
exit $status
