#!/usr/bin/env python3
"""Makes the benchmark corpus: 1,000 MP3 files with realistic tags, outside the
repository (default build/bench-corpus), and the list files list.txt (all
files) and list100.txt (the first 100).

    make_corpus.py [FOLDER] [--count N]

A handful of encodes (lame and ffmpeg; CBR, VBR with a Xing header, ABR,
CBR without any VBR header; 44.1, 48 and 22.05 kHz; mono and stereo), each
of 20 seconds of its own audio, are copied with different tags: ID3v2.3 or
ID3v2.4 (mutagen) with the usual text frames in Latin-1, UTF-16 or UTF-8,
about a fifth with a 100-300 KB picture (random bytes behind a JPEG header),
and half with an ID3v1 tag.
"""
import argparse
import os
import random
import shutil
import subprocess
import tempfile

from mutagen.id3 import (APIC, COMM, ID3, TALB, TCOM, TCON, TDRC, TENC, TIT2, TPE1, TRCK,
                         TYER, WXXX)

SECONDS = 20

# name, sampling rate, channels, encoder command (after the input wav).
ENCODES = [
    ("cbr128", 44100, 2, ["lame", "--quiet", "-b", "128"]),
    ("vbr_v2", 44100, 2, ["lame", "--quiet", "-V", "2"]),
    ("vbr_v5_48k", 48000, 2, ["lame", "--quiet", "-V", "5"]),
    ("cbr64_mono_22k", 22050, 1, ["lame", "--quiet", "-b", "64", "-m", "m"]),
    ("cbr320", 44100, 2, ["lame", "--quiet", "-b", "320"]),
    ("abr160", 44100, 2, ["lame", "--quiet", "--abr", "160"]),
    ("vbr_v0", 44100, 2, ["lame", "--quiet", "-V", "0"]),
    ("cbr128_no_header", 44100, 2, ["lame", "--quiet", "-b", "128", "-t"]),
    ("vbr_v7_mono_22k", 22050, 1, ["lame", "--quiet", "-V", "7", "-m", "m"]),
    ("ffmpeg_cbr192_48k", 48000, 2, ["ffmpeg"]),
]

GENRES = ["Rock", "(17)Rock", "Jazz", "(13)", "Electronic", "Classical", "Pop", "Ambient"]
WORDS = ["Blue", "Night", "River", "Caf\u00e9", "Stra\u00dfe", "Light", "Echo", "\u00c9t\u00e9",
         "Road", "Garden", "Sun", "Rain", "Kn\u00f6del", "Se\u00f1or"]


def encode_sources(tmp):
    sources = []
    for i, (name, rate, channels, command) in enumerate(ENCODES):
        wav = os.path.join(tmp, name + ".wav")
        mp3 = os.path.join(tmp, name + ".mp3")
        # A tone of its own over pink noise, so that VBR encodes vary.
        audio = (f"sine=frequency={220 + 55 * i}:duration={SECONDS}:sample_rate={rate}[a];"
                 f"anoisesrc=color=pink:amplitude=0.08:duration={SECONDS}:sample_rate={rate}:seed={i}[b];"
                 f"[a][b]amix=inputs=2")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", audio,
                        "-ac", str(channels), "-ar", str(rate), wav], check=True)
        if command[0] == "ffmpeg":
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", wav, "-c:a", "libmp3lame",
                            "-b:a", "192k", "-id3v2_version", "0", "-write_id3v1", "0", mp3],
                           check=True)
        else:
            subprocess.run(command + [wav, mp3], check=True)
        with open(mp3, "rb") as f:
            sources.append(f.read())
    return sources


def words(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def tag_file(path, i, rng):
    v24 = i % 3 == 0
    # Encoding 0 Latin-1, 1 UTF-16; ID3v2.4 also 3 (UTF-8), which the
    # mutagen ID3v2.3 writer turns into UTF-16.
    enc = rng.choice([0, 1, 3] if v24 else [0, 1])
    if enc == 0:
        text = lambda s: s.encode("latin-1", "replace").decode("latin-1")
    else:
        text = lambda s: s
    tags = ID3()
    tags.add(TIT2(encoding=enc, text=[text(words(rng, 3))]))
    tags.add(TPE1(encoding=enc, text=[text("Artist " + words(rng, 2))]))
    tags.add(TALB(encoding=enc, text=[text("Album " + words(rng, 2))]))
    tags.add(TRCK(encoding=0, text=[f"{i % 20 + 1}/20"]))
    tags.add(TCON(encoding=0, text=[rng.choice(GENRES)]))
    if v24:
        tags.add(TDRC(encoding=0, text=[f"{1960 + i % 60}-0{1 + i % 9}-1{i % 10}"]))
    else:
        tags.add(TYER(encoding=0, text=[str(1960 + i % 60)]))
    tags.add(COMM(encoding=enc, lang="eng", desc="", text=[text(words(rng, 6))]))
    if i % 4 == 0:
        tags.add(TCOM(encoding=enc, text=[text(words(rng, 2))]))
        tags.add(TENC(encoding=0, text=["LAME 3.100"]))
        tags.add(WXXX(encoding=0, desc="", url="http://example.com/" + str(i)))
    if i % 5 == 1:
        size = rng.randint(100 * 1024, 300 * 1024)
        jpeg = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
        tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="Cover",
                      data=jpeg + rng.randbytes(size - len(jpeg))))
    tags.save(path, v2_version=4 if v24 else 3, v1=2 if i % 2 == 0 else 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="build/bench-corpus")
    parser.add_argument("--count", type=int, default=1000)
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    rng = random.Random(2024)
    with tempfile.TemporaryDirectory() as tmp:
        sources = encode_sources(tmp)
    paths = []
    for i in range(args.count):
        sub = os.path.join(folder, f"artist{i % 25:02d}")
        os.makedirs(sub, exist_ok=True)
        path = os.path.join(sub, f"{i:04d} track.mp3")
        with open(path, "wb") as f:
            f.write(sources[i % len(sources)])
        tag_file(path, i, rng)
        paths.append(path)
    with open(os.path.join(folder, "list.txt"), "w", encoding="utf-8") as f:
        f.write("".join(p + "\n" for p in paths))
    with open(os.path.join(folder, "list100.txt"), "w", encoding="utf-8") as f:
        f.write("".join(p + "\n" for p in paths[:100]))
    total = sum(os.path.getsize(p) for p in paths)
    print(f"{len(paths)} files, {total / 1e6:.0f} MB, in {folder}")


if __name__ == "__main__":
    main()
