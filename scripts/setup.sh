# Shared by scripts/run, scripts/test and scripts/bench: installs the missing Debian packages
# and configures + builds one preset. Source it, then call zvk_setup PRESET.

zvk_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

zvk_install_deps() {
  local missing=()
  local pkg
  while read -r pkg; do
    case "$pkg" in ""|\#*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done < "$zvk_root/scripts/deps.txt"
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >/dev/null || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null || return 1
}

zvk_build() {
  local preset="$1"
  local dir="$zvk_root/build"
  [ "$preset" != default ] && dir="$zvk_root/build-$preset"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake --preset "$preset" -S "$zvk_root" >/dev/null || return 1
  fi
  # Progress lines are dropped; the build's own status decides.
  local status
  set -o pipefail
  cmake --build "$dir" -j "$(nproc)" 2>&1 | { grep -vE '^\[[0-9]+/[0-9]+\]' || true; }
  status=$?
  return $status
}

zvk_setup() {
  zvk_install_deps || { echo "scripts: installing packages failed" >&2; return 1; }
  zvk_build "$1"
}
