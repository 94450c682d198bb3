# What each sample file is, as `zarv info` tells it of a folder, and every
# converting command's batch form: the dungeons of a folder to JSON at once,
# the other files skipped (-v lists them).
echo "\$ zarv info samples/"
"$ZARV" info "$SAMPLES" || true
echo "\$ zarv dungeon to-json -r samples/ -d batch/ -v"
"$ZARV" dungeon to-json -r "$SAMPLES" -d "$OUT/batch" -v | grep -v '^skipped' || true
ls "$OUT/batch" | sed 's/^/  /'
