# Tracker modules: the same short song packed with The Player 4.1A and as a
# plain ProTracker module. The packed one is converted to .mod, both are
# rendered to WAV, and the two recordings are compared sample by sample:
# they are the same song, so they match exactly.
echo "\$ zarv music detect song.p41a song.mod"
"$ZARV" music detect "$SAMPLES/song.p41a" "$SAMPLES/song.mod"
echo "\$ zarv music p41a-to-mod song.p41a -o song-unpacked.mod"
"$ZARV" music p41a-to-mod "$SAMPLES/song.p41a" -o "$OUT/song-unpacked.mod"
echo "\$ zarv music render song-unpacked.mod -o song-unpacked.wav"
"$ZARV" music render "$OUT/song-unpacked.mod" -o "$OUT/song-unpacked.wav"
echo "\$ zarv music render song.mod -o song.wav"
"$ZARV" music render "$SAMPLES/song.mod" -o "$OUT/song.wav"
/usr/bin/python3 - "$SAMPLES/song.p41a" "$OUT/song-unpacked.mod" "$SAMPLES/song.mod" \
  "$OUT/song-unpacked.wav" "$OUT/song.wav" <<'PY'
import array, sys, wave
packed, unpacked, plain = (open(p, "rb").read() for p in sys.argv[1:4])
print("song.p41a: {} bytes packed; song-unpacked.mod: {} bytes; song.mod: {} bytes".format(
    len(packed), len(unpacked), len(plain)))
differing = [i for i in range(max(len(unpacked), len(plain)))
             if i >= len(unpacked) or i >= len(plain) or unpacked[i] != plain[i]]
print("the two modules differ in {} bytes, all within the title and sample names (bytes 0 to 949): {}".format(
    len(differing), all(i < 950 for i in differing)))
recordings = []
for path in sys.argv[4:6]:
    with wave.open(path, "rb") as w:
        print("{}: {} Hz, {} channels, {}-bit, {:.2f} s".format(path.rsplit("/", 1)[-1], w.getframerate(),
              w.getnchannels(), 8 * w.getsampwidth(), w.getnframes() / w.getframerate()))
        samples = array.array("h", w.readframes(w.getnframes()))
        if sys.byteorder == "big":
            samples.byteswap()
        recordings.append(samples)
a, b = recordings
print("recordings: {} samples each; largest difference {} steps (of 32767), loudest sample {}".format(
    len(a) if len(a) == len(b) else "unequal", max(abs(x - y) for x, y in zip(a, b)), max(abs(x) for x in a)))
PY
# And back: the ProTracker module packed as the game keeps its music plays
# to the very same samples.
echo "\$ zarv music mod-to-p41a song.mod -o song-packed.p41a"
"$ZARV" music mod-to-p41a "$SAMPLES/song.mod" -o "$OUT/song-packed.p41a"
"$ZARV" -q music render "$OUT/song-packed.p41a" -o "$OUT/song-packed.wav"
echo "  song-packed.p41a: $(wc -c < "$OUT/song-packed.p41a") bytes, from $(wc -c < "$SAMPLES/song.mod");" \
  "its recording is the same as song.mod's: $(cmp -s "$OUT/song.wav" "$OUT/song-packed.wav" && echo yes || echo no)"
# Headroom: the gain scales the mix before it is clipped to 16 bits (a
# render that clips says how many samples and suggests a gain), and songs
# longer than --max-seconds (an hour unless told) are refused before they
# play.
echo "\$ zarv music render --gain -6 song.mod -o song-quieter.wav"
"$ZARV" music render --gain -6 "$SAMPLES/song.mod" -o "$OUT/song-quieter.wav"
echo "\$ zarv music render --max-seconds 10 song.mod   # a 19.2-second song"
status=0
"$ZARV" music render --max-seconds 10 "$SAMPLES/song.mod" -o "$OUT/song-limited.wav" || status=$?
echo "  (exit status $status)"
# Both songs at once, one WAV each in a folder.
echo "\$ zarv music render song.p41a song.mod -d rendered/"
"$ZARV" music render "$SAMPLES/song.p41a" "$SAMPLES/song.mod" -d "$OUT/rendered" -q
ls "$OUT/rendered" | sed 's/^/  /'
# A packed module cut short: the reader names the first byte it missed.
head -c 600 "$SAMPLES/song.p41a" > "$OUT/song-cut.p41a"
echo "\$ zarv music render song-cut.p41a   # the first 600 bytes of song.p41a"
status=0
"$ZARV" music render "$OUT/song-cut.p41a" -o "$OUT/song-cut.wav" || status=$?
echo "  (exit status $status)"
