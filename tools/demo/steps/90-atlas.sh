# The atlas: everything above, sample files and converted outputs alike,
# as one static web site; the files it cannot show are listed on its index.
# A second run over the unchanged folder rewrites nothing.
echo "\$ zarv atlas demo-out/ -d demo-out/atlas"
"$ZARV" atlas "$OUT" -d "$OUT/atlas"
echo "\$ zarv atlas demo-out/ -d demo-out/atlas   # again: nothing changed"
"$ZARV" atlas "$OUT" -d "$OUT/atlas"
echo "open file://$OUT/atlas/index.html in a browser"
