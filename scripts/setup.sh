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

# Parallel build jobs: $ZVK_JOBS, else the number of cores.
zvk_jobs() {
  local jobs="${ZVK_JOBS:-$(nproc)}"
  case "$jobs" in
    ''|*[!0-9]*|0) echo "scripts: ZVK_JOBS must be a positive number, not \"$jobs\"" >&2; return 1 ;;
  esac
  echo "$jobs"
}

# zvk_build PRESET [TARGET...]: configures once, then builds the targets (all when none are
# named). With zvk_show_progress=1 the build's progress lines are shown; otherwise they are
# dropped and the build's own status decides.
zvk_build() {
  local preset="$1"
  shift
  local dir="$zvk_root/build"
  [ "$preset" != default ] && dir="$zvk_root/build-$preset"
  local jobs
  jobs=$(zvk_jobs) || return 1
  if [ ! -f "$dir/build.ninja" ]; then
    echo "Configuring the $preset build in $dir"
    cmake --preset "$preset" -S "$zvk_root" >/dev/null || return 1
  fi
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  local status
  set -o pipefail
  if [ "${zvk_show_progress:-0}" = 1 ]; then
    cmake --build "$dir" -j "$jobs" "${targets[@]}" 2>&1 | { grep -vE '^ninja: no work to do|^\[0/[0-9]+\] Re-checking' || true; }
  else
    cmake --build "$dir" -j "$jobs" "${targets[@]}" 2>&1 | { grep -vE '^\[[0-9]+/[0-9]+\]' || true; }
  fi
  status=$?
  return $status
}

# zvk_setup PRESET [TARGET...]
zvk_setup() {
  zvk_install_deps || { echo "scripts: installing packages failed" >&2; return 1; }
  zvk_build "$@"
}
