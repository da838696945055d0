#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need.
# Idempotent: packages already present are skipped by apt.
set -euo pipefail

paquets=(
    cmake ninja-build g++ pkg-config git
    juce-modules-source            # JUCE 7.0.5: CMake package, modules, juceaide, and the -dev libraries it uses
    libjack-jackd2-dev             # JACK headers for the Standalone's JACK device type (libjack is loaded at run time)
    libgtest-dev libbenchmark-dev  # GoogleTest, Google Benchmark
    xvfb xauth                     # a display for the tests that open real windows
    fonts-dejavu-core fontconfig-config  # without these JUCE finds no typeface and draws no text
    valgrind                       # instruction counts of the benchmarks
)

manquants=()
for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done

if ((${#manquants[@]} == 0)); then
    echo "dependances: everything is installed"
    exit 0
fi

sudo_=""
if [[ $(id -u) -ne 0 ]]; then sudo_="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo_ apt-get update -q
$sudo_ apt-get install -y -q --no-install-recommends "${manquants[@]}"
