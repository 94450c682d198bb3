# Macintosh resource forks: the same fork bare, in an AppleDouble file and in
# a MacBinary file; list it, take one sound out and convert it to WAV, then
# extract everything (each sound also as WAV) and check the WAV files with an
# independent reader.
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
