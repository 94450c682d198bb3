# Dungeons in Tiled: the little-endian sample as a Tiled map with its
# tileset and project, back to the same bytes untouched, then one scripted
# edit (a creature's hit points) imported and read back through the
# lossless JSON. With Tiled installed, Tiled re-saves the map and draws it.
echo "\$ zarv dungeon to-tiled dungeon-le.dat -d tiled"
"$ZARV" dungeon to-tiled "$SAMPLES/dungeon-le.dat" -d "$OUT/tiled"
ls "$OUT/tiled" | sed 's/^/  /'
echo "\$ zarv dungeon from-tiled tiled/dungeon-le.tmj -o dungeon-le.from-tiled.dat"
"$ZARV" dungeon from-tiled "$OUT/tiled/dungeon-le.tmj" -o "$OUT/dungeon-le.from-tiled.dat"
cmp "$SAMPLES/dungeon-le.dat" "$OUT/dungeon-le.from-tiled.dat"
echo "  the untouched map gives back the same bytes"
if command -v tiled >/dev/null; then
  echo "\$ tiled --export-map json tiled/dungeon-le.tmj tiled/resaved.tmj   # Tiled itself, headless"
  QT_QPA_PLATFORM=offscreen tiled --export-map json "$OUT/tiled/dungeon-le.tmj" "$OUT/tiled/resaved.tmj" 2>/dev/null
  "$ZARV" dungeon from-tiled "$OUT/tiled/resaved.tmj" -o "$OUT/dungeon-le.resaved.dat"
  cmp "$SAMPLES/dungeon-le.dat" "$OUT/dungeon-le.resaved.dat"
  echo "  the map as Tiled saved it gives back the same bytes"
  QT_QPA_PLATFORM=offscreen tmxrasterizer "$OUT/tiled/dungeon-le.tmj" "$OUT/tiled/level-0.png" 2>/dev/null
  echo "  tmxrasterizer drew level 0 as tiled/level-0.png"
fi
echo "\$ python3: the creature's hp1 set to 250 in tiled/dungeon-le.tmj"
python3 - "$OUT/tiled/dungeon-le.tmj" "$OUT/tiled/edited.tmj" <<'PY'
import json, sys
tmj = json.load(open(sys.argv[1]))
for layer in tmj["layers"]:
    for sub in layer.get("layers", []):
        for obj in sub.get("objects", []):
            if obj["type"] == "creature":
                next(p for p in obj["properties"] if p["name"] == "hp1")["value"] = 250
json.dump(tmj, open(sys.argv[2], "w"), indent=1)
PY
echo "\$ zarv dungeon from-tiled tiled/edited.tmj -o dungeon-le.edited.dat"
"$ZARV" dungeon from-tiled "$OUT/tiled/edited.tmj" -o "$OUT/dungeon-le.edited.dat"
"$ZARV" dungeon to-json "$OUT/dungeon-le.edited.dat" -o "$OUT/dungeon-le.edited.json"
echo "  read back: the creature's hp is now $(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["objects"]["creatures"][0]["hp"])' "$OUT/dungeon-le.edited.json")"
