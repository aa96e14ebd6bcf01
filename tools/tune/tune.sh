#!/bin/sh
# One tuning run: self-play games at fixed node counts, their quiet positions, and the fit written
# into eval/data/*.inc of this tree (review it with git diff, then measure it in games).
#   tools/tune/tune.sh WORK_DIR [GAMES] [NODES...]
# Each NODES value gives GAMES games, one side searching NODES and the other twice NODES: with equal
# counts the engine, being deterministic, plays each opening's game twice over, once with each colour,
# and a second run at the same counts repeats the first, so more data needs more distinct counts.
# OPENINGS names the EPD openings; FASTCHESS (the match runner, default: fastchess on PATH),
# CONCURRENCY and FIT_OPTIONS override the defaults below.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: tools/tune/tune.sh WORK_DIR [GAMES] [NODES...]}
games=${2:-8000}
shift $(($# < 2 ? $# : 2))
[ $# -gt 0 ] || set -- 4000
fastchess=${FASTCHESS:-fastchess}
openings=${OPENINGS:?set OPENINGS to an EPD file of opening positions}
concurrency=${CONCURRENCY:-5}
fit_options=${FIT_OPTIONS:---by-square --ridge 1.5e-9}

mkdir -p "$work"
work=$(cd "$work" && pwd)
cp "$root/build/talvero" "$work/talvero"
for nodes in "$@"; do
  # The match runner writes config.json where it runs: keep it in the work folder.
  (cd "$work" && "$fastchess" -engine cmd=./talvero name=a nodes="$nodes" -engine cmd=./talvero name=b nodes=$((2 * nodes)) \
    -each tc=inf option.Hash=16 option.Threads=1 \
    -openings file="$openings" format=epd order=random -rounds $((games / 2)) -games 2 -repeat \
    -concurrency "$concurrency" -recover -draw movenumber=40 movecount=8 score=8 -resign movecount=4 score=1200 \
    -pgnout file="games-$nodes.pgn" notation=uci >"fastchess-$nodes.log")
done

# A tenth of the openings, with all their games, is held out: its error shows whether the fit generalises.
"$root/build/talvero-tune" extract --holdout "$work/holdout.txt" --every 10 "$work/train.txt" "$work"/games-*.pgn
cd "$root"
# shellcheck disable=SC2086
build/talvero-tune fit $fit_options --holdout "$work/holdout.txt" "$work/train.txt"
