# Graphics archives: the header summary of each sample archive, one image as
# a PNG, every image of an archive as PNG files, and a contact sheet of all
# the archives, including one whose damaged images show how failures are
# reported.
for f in "$SAMPLES"/graphics-*.dat; do
  echo "\$ zarv graphics header $(basename "$f")"
  "$ZARV" graphics header "$f" -o "$OUT/$(basename "$f" .dat).header.json"
  cat "$OUT/$(basename "$f" .dat).header.json"
done

echo "\$ zarv graphics list graphics-v4-le.dat"
"$ZARV" graphics list "$SAMPLES/graphics-v4-le.dat"

echo "\$ zarv graphics png graphics-v4-le.dat 3 0 0 -o graphics-overlay.png"
"$ZARV" graphics png "$SAMPLES/graphics-v4-le.dat" 3 0 0 -o "$OUT/graphics-overlay.png"
echo "  $(wc -c < "$OUT/graphics-overlay.png") bytes: an overlay drawn over its underlay"

echo "\$ zarv graphics extract graphics-v5-be.dat -d graphics-v5-be"
"$ZARV" graphics extract "$SAMPLES/graphics-v5-be.dat" -d "$OUT/graphics-v5-be"
(cd "$OUT/graphics-v5-be" && ls -l -- *.png | awk '{print "  " $NF " (" $5 " bytes)"}')

echo "\$ zarv graphics contact-sheet -d graphics-sheet graphics-*.dat"
if "$ZARV" graphics contact-sheet -d "$OUT/graphics-sheet" "$SAMPLES"/graphics-*.dat 2>&1; then
  echo "  every image was extracted"
else
  echo "  (exit status 1: the damaged archive's images failed, as they should)"
fi
echo "  the contact sheet is $OUT/graphics-sheet/index.html"

# Pictures go back in: an untouched extract packs to the same bytes, and a
# repainted image replaces the original (the contact sheet shows both).
echo "\$ zarv graphics extract --manifest graphics-v4-le.dat -d graphics-edit"
"$ZARV" graphics extract --manifest "$SAMPLES/graphics-v4-le.dat" -d "$OUT/graphics-edit"
echo "\$ zarv graphics pack graphics-edit -o graphics-packed.dat && cmp graphics-v4-le.dat graphics-packed.dat"
"$ZARV" graphics pack "$OUT/graphics-edit" -o "$OUT/graphics-packed.dat"
cmp "$SAMPLES/graphics-v4-le.dat" "$OUT/graphics-packed.dat" && echo "  identical"

# The repaint keeps to the image's own colours: a band across the rings,
# drawn in the colour of the picture's top-left corner.
# The Python that has Pillow (python3-pil, from scripts/install-deps.sh).
pil_python=python3
python3 -c "import PIL" 2>/dev/null || pil_python=/usr/bin/python3
echo "\$ python3 (Pillow): repaint 001-001-000.png -> repainted.png"
"$pil_python" - "$OUT/graphics-edit/001-001-000.png" "$OUT/repainted.png" <<'PY'
import sys
from PIL import Image

picture = Image.open(sys.argv[1]).convert("RGB")
corner = picture.getpixel((0, 0))
for y in range(picture.height // 2 - 4, picture.height // 2 + 4):
    for x in range(picture.width):
        picture.putpixel((x, y), corner)
picture.save(sys.argv[2])
PY
echo "\$ zarv graphics replace graphics-v4-le.dat 1-1-0 repainted.png -o graphics-repainted.dat"
"$ZARV" graphics replace "$SAMPLES/graphics-v4-le.dat" 1-1-0 "$OUT/repainted.png" -o "$OUT/graphics-repainted.dat"
echo "\$ zarv graphics contact-sheet -d graphics-before-after graphics-v4-le.dat graphics-repainted.dat"
"$ZARV" graphics contact-sheet -d "$OUT/graphics-before-after" "$SAMPLES/graphics-v4-le.dat" \
  "$OUT/graphics-repainted.dat" > /dev/null
echo "  before and after: $OUT/graphics-before-after/index.html"
echo "  (the overlay 3-0-0, drawn over 1-1-0, shows the band where it is transparent)"
