#!/usr/bin/env bash
# Fails when a folder includes one above it. The layers, bottom up: ui and number (each
# on its own), field, net, lobby, app. The tests, benchmarks, fuzz targets and tools sit
# above them all.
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

status=0
for folder in "${!may[@]}"; do
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    used=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"${rest#*:}")
    [ "$used" = "$folder" ] && continue
    [ -n "${may[$used]+x}" ] || continue   # not one of the layers (Qt, std, ...)
    case " ${may[$folder]} " in *" $used "*) continue ;; esac
    echo "$file:$line: $folder/ may not include $used/ (it lies above or beside it)"
    status=1
  done < <(grep -rnE '^\s*#\s*include "[a-z_]+/' "$folder" --include='*.h' --include='*.cpp')
done
declare -A mayInApp=(
  [toolkit]=""
  [view]="toolkit"
  [network]="toolkit"
  [desktop]="toolkit"
)
for folder in "${!mayInApp[@]}"; do
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    used=$(sed -E 's/.*#include "app\/([a-z_]+)[/.].*/\1/' <<<"${rest#*:}")
    [ "$used" = "$folder" ] && continue
    case " ${mayInApp[$folder]} " in *" $used "*) continue ;; esac
    echo "$file:$line: app/$folder/ may not include app/$used (it lies above or beside it)"
    status=1
  done < <(grep -rnE '^\s*#\s*include "app/' "app/$folder" --include='*.h' --include='*.cpp')
done
[ $status -eq 0 ] && echo "layers: every include runs down"
exit $status
