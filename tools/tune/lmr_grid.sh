#!/bin/sh
# Plays variants of the reduction shape (search/data/reduction_shape.inc) against the values in
# this tree at a fixed node count per move, and prints each variant's Elo.
#   tools/tune/lmr_grid.sh WORK_DIR GAMES VARIANT...
# A variant is a comma-separated list of changes to the tree's values, e.g. zd=1.75 or zb=0.5,pd=2.5:
# zb, zd, ze are the zero-window base, divisor and not-improving extra, pb, pd, pe the PV ones.
# The engines are built from a copy of the tree in WORK_DIR; the tree itself is left alone unless
# WRITE names one of the variants, whose values are then written into the tree's data file.
# NODES (default 40000), CONCURRENCY (7), SEED (1), FASTCHESS (fastchess on PATH) and OPENINGS
# (an EPD file, required) override the defaults.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: tools/tune/lmr_grid.sh WORK_DIR GAMES VARIANT...}
games=${2:?usage: tools/tune/lmr_grid.sh WORK_DIR GAMES VARIANT...}
shift 2
nodes=${NODES:-40000}
concurrency=${CONCURRENCY:-7}
seed=${SEED:-1}
fastchess=${FASTCHESS:-fastchess}
openings=${OPENINGS:?set OPENINGS to an EPD file of opening positions}
write=${WRITE:-}
data=search/data/reduction_shape.inc

mkdir -p "$work/src" "$work/engines"
work=$(cd "$work" && pwd)
openings=$(cd "$(dirname "$openings")" && pwd)/$(basename "$openings")

# The tree's files as they stand (uncommitted edits included), into a copy that is built per variant.
(cd "$root" && git ls-files -z | xargs -0 tar cf -) | (cd "$work/src" && tar xf -)
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release >/dev/null

# The tree's values as "zb zd ze pb pd pe".
base=$(awk -F'[{},]' '/^\{/ { printf "%s %s %s ", $2, $3, $4 }' "$root/$data")

# Writes the data file for the values "zb zd ze pb pd pe" to the path given.
write_shape() {
  # shellcheck disable=SC2086  # the six values are split into $1..$6 on purpose
  set -- $1 "$2"
  {
    sed -n '/^\/\//p' "$root/$data"
    printf '{%s, %s, %s},  // zero-window search\n' "$1" "$2" "$3"
    printf '{%s, %s, %s},  // PV search\n' "$4" "$5" "$6"
  } >"$7.new"
  mv "$7.new" "$7"
}

# The values of a variant: the tree's values with the variant's changes.
values_of() {
  echo "$base" | awk -v changes="$1" '{
    split("zb zd ze pb pd pe", names, " ")
    for (i = 1; i <= 6; ++i) value[names[i]] = $i
    n = split(changes, list, ",")
    for (i = 1; i <= n; ++i) {
      split(list[i], kv, "=")
      if (!(kv[1] in value) || kv[2] == "") { print "bad change: " list[i] > "/dev/stderr"; exit 1 }
      value[kv[1]] = kv[2]
    }
    printf "%s %s %s %s %s %s\n", value["zb"], value["zd"], value["ze"], value["pb"], value["pd"], value["pe"]
  }'
}

build_engine() {  # values, engine file
  write_shape "$1" "$work/src/$data"
  cmake --build "$work/build" -j4 --target talvero >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; exit 1; }
  cp "$work/build/talvero" "$2"
}

build_engine "$base" "$work/engines/base"
for variant in "$@"; do
  values=$(values_of "$variant")
  build_engine "$values" "$work/engines/$variant"
done

printf '%-24s %-36s %6s  %s\n' variant "values (zb zd ze pb pd pe)" games "Elo against the tree's values"
for variant in "$@"; do
  values=$(values_of "$variant")
  log="$work/$variant.log"
  # The match runner writes config.json where it runs: keep it in the work folder. The same seed
  # gives every variant the same openings, each played from both sides.
  (cd "$work" && "$fastchess" -engine cmd="engines/$variant" name="$variant" -engine cmd=engines/base name=base \
    -each tc=inf nodes="$nodes" option.Hash=16 option.Threads=1 \
    -openings file="$openings" format=epd order=random -srand "$seed" -rounds $((games / 2)) -games 2 -repeat \
    -concurrency "$concurrency" -recover -draw movenumber=40 movecount=8 score=8 -resign movecount=4 score=1200 \
    >"$log")
  played=$(grep -o 'Games: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  elo=$(grep '^Elo:' "$log" | tail -1 | sed 's/^Elo: //; s/,.*//')
  printf '%-24s %-36s %6s  %s\n' "$variant" "$values" "$played" "$elo"
done

# Only the data file of the tree changes, and only when asked.
for variant in "$@"; do
  [ "$variant" = "$write" ] && write_shape "$(values_of "$variant")" "$root/$data"
done
exit 0
