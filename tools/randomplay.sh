#!/bin/bash
# Long random play in the middle of the moon with the loose balls of the whole game, for hunting
# memory faults: the game-flow test program's random-play test, run seed after seed with many
# moves, under one of the checkers. The test itself runs in every test build with a few moves;
# this is its long form, kept out of the test command because it plays for as long as asked.
#
#   tools/randomplay.sh <build dir> <checker> [moves] [first seed] [seeds] [test filter]
#
# The test filter picks another random play, e.g. 'Towers/TowerRandomPlayTest.*/tolv3d' for a
# tower level; by default the middle of the moon's.
# <build dir>: a test build (its tests/test_game_flow is used). <checker>:
#   plain     the program as it is (an AddressSanitizer build checks itself)
#   malloc    glibc's heap checks: MALLOC_CHECK_=3 and a perturb byte on every allocation and free
#   memcheck  valgrind's memcheck; in a build without AddressSanitizer the body pool reports its
#             blocks to memcheck, so a stale pointer into a released body is seen there too
# Each seed's log goes to <build dir>/randomplay/<checker>-<seed>.log; the script stops at the
# first seed that fails and names its log.
set -euo pipefail

build=${1:?build dir}
checker=${2:?checker: plain, malloc or memcheck}
moves=${3:-400}
first=${4:-1}
seeds=${5:-10}

program=$build/tests/test_game_flow
[ -x "$program" ] || { echo "randomplay: no $program (build the test_game_flow target)" >&2; exit 2; }
logs=$build/randomplay
mkdir -p "$logs"

filter=${6:-StoryLevelsTest.TheMiddleOfTheMoonSurvivesRandomPlayWithTheLooseBallsOfTheWholeGame}
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
export ZV_RANDOM_PLAY_MOVES=$moves

for ((seed = first; seed < first + seeds; ++seed)); do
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
    if ! "${run[@]}" --gtest_filter="$filter" >"$log" 2>&1; then
        echo "randomplay: seed $seed failed under $checker after $(($(date +%s) - start)) s: $log"
        exit 1
    fi
    echo "randomplay: seed $seed, $moves moves under $checker: passed in $(($(date +%s) - start)) s"
done
