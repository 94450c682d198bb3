#!/usr/bin/python3
"""Reads every .wav file in a directory with Python's wave module, an
independent WAV reader, and compares what it finds with what was kept beside
the file: NAME.format holds "rate channels bytes-per-sample", NAME.pcm the
sample bytes. Exits 1 on the first file that fails to read or differs."""
import pathlib
import sys
import wave


def check(path):
    rate, channels, width = (int(v) for v in path.with_suffix(".format").read_text().split())
    expected = path.with_suffix(".pcm").read_bytes()
    with wave.open(str(path), "rb") as wav:
        found = (wav.getframerate(), wav.getnchannels(), wav.getsampwidth())
        if found != (rate, channels, width):
            return "rate, channels, width are {}, expected {}".format(found, (rate, channels, width))
        frames = wav.readframes(wav.getnframes())
    if frames != expected:
        return "sample bytes differ: {} read, {} expected".format(len(frames), len(expected))
    return None


def main():
    files = sorted(pathlib.Path(sys.argv[1]).glob("*.wav"))
    if not files:
        print("no .wav files in", sys.argv[1])
        return 1
    for path in files:
        try:
            problem = check(path)
        except Exception as error:  # any reader failure is a failed file
            problem = "does not read: {!r}".format(error)
        if problem:
            print("{}: {}".format(path.name, problem))
            return 1
    print("{} WAV files read by Python's wave module match their samples".format(len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
