#!/usr/bin/env bash
# The project's test command. On a fresh Debian 12 machine it installs the
# Debian packages the project needs, then configures, builds and runs every
# test twice: plainly in build/, and with sanitizers in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ clang pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev libexpat1-dev libtiff-dev libpng-dev libjpeg62-turbo-dev libsqlite3-dev)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "These Debian packages are needed; install them as root with apt-get:" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc)

run_suite() {
  local folder=$1; shift
  cmake -S . -B "$folder" -G Ninja "$@"
  cmake --build "$folder" -j "$jobs"
  ctest --test-dir "$folder" --output-on-failure -j "$jobs" --timeout 600
}

echo "== plain build =="
run_suite build

echo "== sanitizer build =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-sanitize -DTARN_SANITIZE=ON -DTARN_BENCH=OFF
