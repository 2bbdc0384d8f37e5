# Shared by scripts/run, scripts/test, scripts/bench and scripts/lint: installs the missing Debian
# packages and configures + builds one preset. Source it, then call zvk_setup PRESET.

zvk_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The compiler cache serves every clone of the project: paths inside the clone are hashed
# relative to its root and the build folder's own path not at all, so a fresh clone in another
# folder reuses what an earlier build compiled. A cache too small for two full builds of the
# sanitizer and the release preset (about 35 MB each today, compressed) with room for the code to
# grow tenfold is raised to that size; a larger one stays.
zvk_cache_mib=4000

# Megabytes in a ccache size ("5.0G", "500M", "0" for no limit).
zvk_mebibytes() {
  awk -v size="$1" 'BEGIN {
    n = size + 0; unit = size; gsub(/[0-9.]/, "", unit); unit = substr(unit, 1, 1)
    if (n == 0) n = 1e9; else if (unit == "T") n *= 1e6; else if (unit == "G") n *= 1e3; else if (unit == "k") n /= 1e3
    printf "%d\n", n }'
}

zvk_cache_setup() {
  command -v ccache >/dev/null || return 0
  export CCACHE_BASEDIR="$zvk_root"
  export CCACHE_NOHASHDIR=1
  # The test binaries compile against a precompiled header, which ccache serves only with these
  # (the build made the header moments before, and ccache cannot see macros or time stamps it
  # reads); the configured ones stay.
  local sloppy
  sloppy=$(ccache -k sloppiness 2>/dev/null) || sloppy=""
  export CCACHE_SLOPPINESS="${sloppy:+$sloppy,}pch_defines,time_macros,include_file_mtime,include_file_ctime"
  local size
  size=$(ccache -k max_size 2>/dev/null) || return 0
  if [ "$(zvk_mebibytes "$size")" -lt "$zvk_cache_mib" ]; then
    export CCACHE_MAXSIZE="${zvk_cache_mib}M"
  fi
}

# Prints how many of the compiles that ccache logged to LOG came from the cache.
zvk_cache_report() {
  if ! command -v ccache >/dev/null; then
    echo "compiler cache: ccache is not installed"
    return 0
  fi
  local hits misses
  hits=$(grep -cxE 'direct_cache_hit|preprocessed_cache_hit' "$1" 2>/dev/null || true)
  misses=$(grep -cx 'cache_miss' "$1" 2>/dev/null || true)
  local total=$((${hits:-0} + ${misses:-0}))
  if [ "$total" -eq 0 ]; then
    echo "compiler cache: nothing compiled"
  else
    echo "compiler cache: $hits of $total compiles hit ($((100 * hits / total))%)"
  fi
}

# The packages of deps.txt (comments and blank lines skipped), one per line.
zvk_deps() {
  grep -vE '^[[:space:]]*(#|$)' "$zvk_root/scripts/deps.txt"
}

# Installs the packages of deps.txt that are not installed. One dpkg-query call answers for all of
# them (one call per package took seconds); a package dpkg has never heard of is missing too.
zvk_install_deps() {
  local wanted=() missing=() pkg
  local -A installed=()
  mapfile -t wanted < <(zvk_deps)
  [ ${#wanted[@]} -eq 0 ] && return 0
  while read -r pkg; do
    installed[$pkg]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
    awk '$NF == "installed" && $(NF - 1) == "ok" { sub(/:.*/, "", $1); print $1 }')
  for pkg in "${wanted[@]}"; do
    [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
  done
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
  zvk_cache_setup
  zvk_build "$@"
}
