#!/usr/bin/env bash
# The long runs of the shared image cache's users as separate processes: 50 runs of
# four users with 10 000 mixed operations each (simultaneous and staggered starts,
# hand-overs), 50 runs of a writer stopped inside a push right after the table's Add
# and killed there, and 100 writers killed at random points. Prints the figures of
# each test: starts, operations, reads, wrong and stale reads, kills, rebuilds, resets.
#   scripts/cache-campaign.sh [RUNS [OPERATIONS [KILLS]]]     default 50 10000 100
set -euo pipefail
cd "$(dirname "$0")/.."
build="${CAMPAIGN_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel 6 --target cache_user cache_file_cache_users_test
CACHE_USERS_RUNS="${1:-50}" CACHE_USERS_OPERATIONS="${2:-10000}" CACHE_USERS_KILLS="${3:-100}" \
  "$build/tests/cache/cache_file_cache_users_test" | grep -E '^(users:|\[ +(OK|FAILED) +\]|.*Failure)'
