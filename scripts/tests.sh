#!/usr/bin/env bash
# Runs the whole test suite: a Release build with the plug-in formats, its tests
# and the host test on the built VST3 and LV2 bundles; then the tests rebuilt in
# Debug with AddressSanitizer and UndefinedBehaviorSanitizer, where JUCE's own
# assertions and leak detector are on too (a test that sets one off fails);
# then the link, Auto and processor suites under ThreadSanitizer. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependances.sh

coeurs=$(nproc)

echo "== Release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$coeurs"
ctest --test-dir build --output-on-failure -j "$coeurs"

echo "== Debug sanitizer build (address, undefined, JUCE assertions) and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOXITE_SANITIZE=ON \
    -DMOXITE_PLUGIN=OFF -DMOXITE_BENCHMARKS=OFF
cmake --build build-asan -j "$coeurs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$coeurs"

echo "== ThreadSanitizer build and the link, Auto and processor tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOXITE_TSAN=ON \
    -DMOXITE_PLUGIN=OFF -DMOXITE_BENCHMARKS=OFF
cmake --build build-tsan -j "$coeurs" --target MoxiteTestsFils
# Address randomisation off: GCC 12's runtime cannot always place its shadow memory otherwise.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    setarch "$(uname -m)" -R build-tsan/tests/MoxiteTestsFils
