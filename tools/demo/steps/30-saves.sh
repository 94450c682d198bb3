# Savegames of the three variants: each to its JSON document and back byte
# for byte; then a champion's hit points and the party's place edited in
# the document with jq, the savegame rebuilt, and the two summaries compared:
# exactly the edited values differ.
for f in "$SAMPLES"/save-*.dat; do
  name=$(basename "$f" .dat)
  echo "\$ zarv save to-json $name.dat -o $name.json"
  "$ZARV" save to-json "$f" -o "$OUT/$name.json"
  echo "\$ zarv save from-json $name.json -o $name.rebuilt.dat"
  "$ZARV" save from-json "$OUT/$name.json" -o "$OUT/$name.rebuilt.dat"
  if cmp -s "$f" "$OUT/$name.rebuilt.dat"; then
    echo "  $name: $(jq -r .variant "$OUT/$name.json"), $(wc -c < "$f") bytes -> identical bytes;" \
      "champions: $(jq -r '[.gameplay.champions[].cur_hp] | map(tostring) | join(", ")' "$OUT/$name.json") hit points"
  else
    echo "  $name: the rebuilt file differs" >&2
    exit 1
  fi
done

name=save-dos
echo "\$ jq '.gameplay.champions[0].cur_hp = 99 | .gameplay.savegamebuffer.player_x = 5" \
  "| .gameplay.savegamebuffer.player_dir = 3' $name.json > $name.edited.json"
jq '.gameplay.champions[0].cur_hp = 99 | .gameplay.savegamebuffer.player_x = 5 | .gameplay.savegamebuffer.player_dir = 3' \
  "$OUT/$name.json" > "$OUT/$name.edited.json"
echo "\$ zarv save from-json $name.edited.json -o $name.edited.dat"
"$ZARV" save from-json "$OUT/$name.edited.json" -o "$OUT/$name.edited.dat"
echo "\$ zarv save info $name.edited.dat"
"$ZARV" save info "$OUT/$name.edited.dat" | sed 's/^/  /'
echo "\$ zarv save info --json $name.dat -o $name.info.json"
"$ZARV" save info --json "$SAMPLES/$name.dat" -o "$OUT/$name.info.json"
echo "\$ zarv save info --json $name.edited.dat -o $name.edited.info.json"
"$ZARV" save info --json "$OUT/$name.edited.dat" -o "$OUT/$name.edited.info.json"
# Every value of the two summaries, one line per path (the champion's raw
# record is left out: the hit points are inside it).
values() { jq -c 'del(.gameplay.champions[].raw) | paths(scalars) as $p | [($p | map(tostring) | join(".")), getpath($p)]' "$1"; }
changed=$(diff <(values "$OUT/$name.info.json") <(values "$OUT/$name.edited.info.json") | grep '^[<>]' || true)
echo "$changed" | sed 's/^/  /'
if [ "$(echo "$changed" | grep -c '^>')" -ne 3 ] ||
  ! echo "$changed" | grep -q '^> \["gameplay.champions.0.cur_hp",99\]' ||
  ! echo "$changed" | grep -q '^> \["gameplay.savegamebuffer.player_x",5\]' ||
  ! echo "$changed" | grep -q '^> \["gameplay.savegamebuffer.player_dir",3\]'; then
  echo "  the edited savegame changed other values than the three edited" >&2
  exit 1
fi
echo "  exactly the three edited values changed"

# Edits the file cannot keep or no game could hold: the hero flag is shown
# only (the champion's raw record holds it), and hit points above their
# maximum. The command names each problem and writes nothing.
echo "\$ jq '.gameplay.champions[0].heroflag += 1 | .gameplay.champions[1].cur_hp = 999' $name.json > $name.flag.json"
jq '.gameplay.champions[0].heroflag += 1 | .gameplay.champions[1].cur_hp = 999' "$OUT/$name.json" > "$OUT/$name.flag.json"
echo "\$ zarv save from-json $name.flag.json -o $name.flag.dat"
status=0
"$ZARV" save from-json "$OUT/$name.flag.json" -o "$OUT/$name.flag.dat" || status=$?
if [ "$status" -ne 1 ] || [ -e "$OUT/$name.flag.dat" ]; then
  echo "  the inconsistent document was written" >&2
  exit 1
fi
echo "  (exit status $status, nothing written)"
