#!/usr/bin/env bash
# The code's folders are layers: the standalone program hosts the plugin, the plugin
# drives the engine, the engine plays the signal processors; the parameter table and the
# number helpers sit below the plugin and the engine alike. A file may include headers of
# its own layer and of the layers below it, never of one above: an arrow that runs back
# up ties a lower layer to what is built on it.
# Usage: check-layers.sh [SOURCE_ROOT] (native/src by default)
set -euo pipefail
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/native/src"}

# What each layer may include besides itself.
below() {
  case $1 in
    dsp | params) echo "" ;;
    engine) echo "dsp params" ;;
    plugin) echo "engine dsp params" ;;
    standalone) echo "plugin engine dsp params" ;;
    *) echo "?" ;;
  esac
}

# The layer of a file: its first folder under the source root.
layer_of() {
  local rel=${1#"$src"/}
  echo "${rel%%/*}"
}

# Every header under the source root by its file name, which is how includes name them.
declare -A home
while IFS= read -r header; do
  name=$(basename "$header")
  layer=$(layer_of "$header")
  home[$name]="${home[$name]:+${home[$name]} }$layer"
done < <(find "$src" -name '*.h' -o -name '*.inc')

failed=0
checked=0
while IFS= read -r file; do
  layer=$(layer_of "$file")
  allowed="$layer $(below "$layer")"
  while IFS= read -r included; do
    [ -n "$included" ] || continue
    checked=$((checked + 1))
    for owner in ${home[$(basename "$included")]:-}; do
      if [[ " $allowed " != *" $owner "* ]]; then
        echo "${file#"$src"/} (layer $layer) includes $included from $owner, a layer it may not include" >&2
        failed=1
      fi
    done
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src/engine" "$src/dsp" "$src/params" -name '*.h' -o -name '*.cpp' -o -name '*.inc')

[ "$failed" -eq 0 ] || exit 1
echo "layers: $checked includes under engine, dsp and params, none from a layer they may not include"
