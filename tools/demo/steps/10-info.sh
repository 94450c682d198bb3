# What each sample file is, as `zarv info` tells it, and every converting
# command's batch form: all dungeons to JSON at once.
echo "\$ zarv info samples/*"
"$ZARV" info "$SAMPLES"/* || true
echo "\$ zarv dungeon to-json samples/dungeon-*.dat -d batch/"
"$ZARV" dungeon to-json "$SAMPLES"/dungeon-*.dat -d "$OUT/batch" -q
ls "$OUT/batch" | sed 's/^/  /'
