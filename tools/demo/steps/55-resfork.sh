# Macintosh resource forks: the same fork bare, in an AppleDouble file and in
# a MacBinary file; list it, take one sound out and convert it to WAV, then
# extract everything (each sound also as WAV) and check the WAV files with an
# independent reader; then sounds and resources back in.
for f in sounds.rsrc sounds.adf sounds.bin; do
  echo "\$ zarv resfork list $f"
  "$ZARV" resfork list "$SAMPLES/$f"
done

echo "\$ zarv resfork list --json sounds.adf | sed -n 1,7p"
"$ZARV" resfork list --json "$SAMPLES/sounds.adf" | sed -n 1,7p; echo  # sed reads to the end: no broken pipe

echo "\$ zarv resfork extract sounds.bin snd 129 -o sweep.snd"
"$ZARV" resfork extract "$SAMPLES/sounds.bin" snd 129 -o "$OUT/sweep.snd"
echo "\$ zarv sound snd-to-wav sweep.snd -o sweep.wav"
"$ZARV" sound snd-to-wav "$OUT/sweep.snd" -o "$OUT/sweep.wav"

echo "\$ zarv resfork extract-all sounds.rsrc -d sounds"
"$ZARV" resfork extract-all "$SAMPLES/sounds.rsrc" -d "$OUT/sounds"
(cd "$OUT/sounds" && ls -l -- * | awk '{print "  " $NF " (" $5 " bytes)"}')

if /usr/bin/python3 -c 'import wave' 2>/dev/null; then
  /usr/bin/python3 - "$OUT/sweep.wav" "$OUT"/sounds/*.wav <<'PY'
import sys, wave
for path in sys.argv[1:]:
    with wave.open(path, "rb") as w:
        print("{}: {} Hz, {} channel, {}-bit, {:.2f} s".format(
            path.rsplit("/", 1)[-1], w.getframerate(), w.getnchannels(), 8 * w.getsampwidth(),
            w.getnframes() / w.getframerate()))
PY
fi

# What many files out of one input may take in all: here at most the
# input's own size, which the sounds' WAV copies pass, so nothing is written.
echo "\$ zarv resfork extract-all sounds.rsrc -d bounded --max-ratio 1"
status=0
"$ZARV" resfork extract-all "$SAMPLES/sounds.rsrc" -d "$OUT/bounded" --max-ratio 1 || status=$?
echo "  (exit status $status)"

# A resource that is not there, and a fork cut short: exact messages, no output.
echo "\$ zarv resfork extract sounds.rsrc snd 999"
status=0
"$ZARV" resfork extract "$SAMPLES/sounds.rsrc" snd 999 -o "$OUT/missing.snd" || status=$?
echo "  (exit status $status)"
head -c 300 "$SAMPLES/sounds.adf" > "$OUT/sounds-cut.adf"
echo "\$ zarv resfork list sounds-cut.adf   # the first 300 bytes of sounds.adf"
status=0
"$ZARV" resfork list "$OUT/sounds-cut.adf" || status=$?
echo "  (exit status $status)"

# And back into the game. A sound out as WAV comes back as the same
# resource; a WAV of another kind is mixed down and rounded, and says so.
echo "\$ zarv sound wav-to-snd sweep.wav -o sweep-back.snd && cmp sweep.snd sweep-back.snd"
"$ZARV" sound wav-to-snd "$OUT/sweep.wav" -o "$OUT/sweep-back.snd" && cmp "$OUT/sweep.snd" "$OUT/sweep-back.snd" &&
  echo "  the same resource"
/usr/bin/python3 - "$OUT/stereo.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<hh", int(20000 * math.sin(i / 10)), int(20000 * math.sin(i / 7)))
                           for i in range(4410)))
PY
echo "\$ zarv sound wav-to-snd stereo.wav -o stereo.snd   # 16-bit stereo, made by Python's wave module"
"$ZARV" sound wav-to-snd "$OUT/stereo.wav" -o "$OUT/stereo.snd"

# A resource replaced by its own payload gives the file back byte for byte,
# in every wrapper; a real replacement changes that payload and nothing
# else the list shows; an added resource removed again gives the file back.
echo "\$ zarv resfork extract sounds.adf TEXT 128 -o readme.txt"
"$ZARV" resfork extract "$SAMPLES/sounds.adf" TEXT 128 -o "$OUT/readme.txt"
echo "\$ zarv resfork replace sounds.adf TEXT 128 readme.txt -o same.adf && cmp sounds.adf same.adf"
"$ZARV" resfork replace "$SAMPLES/sounds.adf" TEXT 128 "$OUT/readme.txt" -o "$OUT/same.adf" &&
  cmp "$SAMPLES/sounds.adf" "$OUT/same.adf" && echo "  the same file"
echo "\$ zarv resfork replace sounds.bin snd 128 stereo.snd -o new.bin"
"$ZARV" resfork replace "$SAMPLES/sounds.bin" snd 128 "$OUT/stereo.snd" -o "$OUT/new.bin"
echo "\$ zarv resfork list new.bin"
"$ZARV" resfork list "$OUT/new.bin"
echo "\$ zarv resfork add sounds.rsrc snd 200 stereo.snd -o added.rsrc"
"$ZARV" resfork add "$SAMPLES/sounds.rsrc" snd 200 "$OUT/stereo.snd" -o "$OUT/added.rsrc"
echo "\$ zarv resfork remove added.rsrc snd 200 -o removed.rsrc && cmp sounds.rsrc removed.rsrc"
"$ZARV" resfork remove "$OUT/added.rsrc" snd 200 -o "$OUT/removed.rsrc" &&
  cmp "$SAMPLES/sounds.rsrc" "$OUT/removed.rsrc" && echo "  the same file"
