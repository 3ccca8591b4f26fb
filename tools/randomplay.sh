#!/bin/bash
# Long random play in the middle of the moon with the loose balls of the whole game, for hunting
# memory faults: the game-flow test program's random-play test, run seed after seed with many
# moves, under one of the checkers. The test itself runs in every test build with a few moves;
# this is its long form, kept out of the test command because it plays for as long as asked.
# `./zv memcheck` builds the program for memcheck and runs this over the moon and the towers.
#
#   tools/randomplay.sh <build dir> <checker> [moves] [first seed] [seeds] [test filters]
#
# [seeds]: how many seeds, or a time such as 30m: seeds are played until that many minutes have
# passed (the play under way is finished). [test filters]: comma-separated; each seed plays each
# in turn, e.g. 'Towers/TowerRandomPlayTest.*/tolv3d' for a tower level; by default the middle
# of the moon's.
# <build dir>: a test build (its tests/test_game_flow is used). <checker>:
#   plain     the program as it is (an AddressSanitizer build checks itself)
#   malloc    glibc's heap checks: MALLOC_CHECK_=3 and a perturb byte on every allocation and free
#   memcheck  valgrind's memcheck; in a build without AddressSanitizer the body pool reports its
#             blocks to memcheck, so a stale pointer into a released body is seen there too, and
#             with the slow checks (ZV_SLOW_CHECKS) it fills released blocks and checks the fill
# Each play's log goes to <build dir>/randomplay/<checker>-<filter>-<seed>.log. Every play runs,
# also after one has failed; the last line counts the plays and names the failed ones' logs, and
# the exit status is 1 when any failed.
set -euo pipefail

build=${1:?build dir}
checker=${2:?checker: plain, malloc or memcheck}
moves=${3:-400}
first=${4:-1}
seeds=${5:-10}
filters=${6:-StoryLevelsTest.TheMiddleOfTheMoonSurvivesRandomPlayWithTheLooseBallsOfTheWholeGame}

program=$build/tests/test_game_flow
[ -x "$program" ] || { echo "randomplay: no $program (build the test_game_flow target)" >&2; exit 2; }
logs=$build/randomplay
mkdir -p "$logs"

began=$(date +%s)
if [[ $seeds =~ ^([0-9]+)m$ ]]; then
    deadline=$((began + BASH_REMATCH[1] * 60))
    seeds=1000000
elif [[ $seeds =~ ^[0-9]+$ ]]; then
    deadline=0
else
    echo "randomplay: seeds must be a count or minutes such as 30m, not $seeds" >&2
    exit 2
fi
IFS=, read -r -a filterList <<<"$filters"

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
export ZV_RANDOM_PLAY_MOVES=$moves

plays=0
errors=0
failed=()
for ((seed = first; seed < first + seeds; ++seed)); do
    for filter in "${filterList[@]}"; do
        if [ "$deadline" -gt 0 ] && [ "$(date +%s)" -ge "$deadline" ]; then
            break 2
        fi
        log=$logs/$checker-${filter//[^A-Za-z0-9]/_}-$seed.log
        export ZV_RANDOM_PLAY_SEED=$seed
        case "$checker" in
        plain) run=("$program") ;;
        malloc) run=(env MALLOC_CHECK_=3 MALLOC_PERTURB_=$((seed % 254 + 1)) "$program") ;;
        memcheck)
            run=(valgrind --tool=memcheck --error-exitcode=99 --track-origins=yes
                --num-callers=30 --suppressions=/dev/null "$program") ;;
        *) echo "randomplay: unknown checker $checker" >&2; exit 2 ;;
        esac
        start=$(date +%s)
        plays=$((plays + 1))
        status=0
        "${run[@]}" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
        # memcheck's own count of the errors it reported (none for the other checkers).
        found=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)
        errors=$((errors + ${found:-0}))
        took=$(($(date +%s) - start))
        if [ "$status" -ne 0 ]; then
            failed+=("$log")
            echo "randomplay: $filter, seed $seed, $moves moves under $checker: FAILED" \
                "(status $status, ${found:-0} memcheck errors) in $took s: $log"
        else
            echo "randomplay: $filter, seed $seed, $moves moves under $checker: passed in $took s"
        fi
    done
done
echo "randomplay: $plays plays of $moves moves under $checker in $(($(date +%s) - began)) s," \
    "${#failed[@]} failed, $errors memcheck errors${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
