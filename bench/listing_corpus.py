#!/usr/bin/env python3
"""Makes the listing benchmark's corpus: many small real MP3 files (default
10,000, one second of audio each, outside the repository: default
build/listing-corpus) and list.txt naming them all.

    listing_corpus.py [FOLDER] [--count N]

The ten one-second encodes of make_corpus.py (lame and ffmpeg; CBR, VBR with
a Xing header, ABR, CBR without a VBR header; 44.1, 48 and 22.05 kHz; mono
and stereo) get forty tag variants with mutagen (ID3v2.3 or 2.4, Latin-1 or
UTF-16 texts, half with an ID3v1 tag, no pictures); each file is one of them
under its own name, in folders of 400.
"""
import argparse
import os
import random
import shutil
import tempfile

from mutagen.id3 import ID3, TALB, TCON, TIT2, TPE1, TRCK

import make_corpus

VARIANTS = 40


def tagged_variants(sources, tmp):
    rng = random.Random(2026)
    variants = []
    for v in range(VARIANTS):
        path = os.path.join(tmp, f"variant{v}.mp3")
        with open(path, "wb") as f:
            f.write(sources[v % len(sources)])
        enc = v % 2
        tags = ID3()
        tags.add(TIT2(encoding=enc, text=[make_corpus.words(rng, 3)]))
        tags.add(TPE1(encoding=enc, text=["Artist " + make_corpus.words(rng, 2)]))
        tags.add(TALB(encoding=enc, text=["Album " + make_corpus.words(rng, 2)]))
        tags.add(TRCK(encoding=0, text=[f"{v % 20 + 1}/20"]))
        tags.add(TCON(encoding=0, text=[rng.choice(make_corpus.GENRES)]))
        tags.save(path, v2_version=4 if v % 3 == 0 else 3, v1=2 if v % 4 < 2 else 0)
        with open(path, "rb") as f:
            variants.append(f.read())
    return variants


def write_corpus(folder, variants, count):
    """Writes `count` files into `folder` (400 an album folder), the
    variants in turn, and their paths, one a line, into folder/list.txt."""
    os.makedirs(folder)
    paths = []
    for i in range(count):
        sub = os.path.join(folder, f"album{i // 400:03d}")
        os.makedirs(sub, exist_ok=True)
        path = os.path.join(sub, f"{i:05d} track.mp3")
        with open(path, "wb") as f:
            f.write(variants[i % len(variants)])
        paths.append(path)
    with open(os.path.join(folder, "list.txt"), "w", encoding="utf-8") as f:
        f.write("".join(p + "\n" for p in paths))
    total = sum(os.path.getsize(p) for p in paths)
    print(f"{len(paths)} files, {total / 1e6:.0f} MB, in {folder}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="build/listing-corpus")
    parser.add_argument("--count", type=int, default=10000)
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    shutil.rmtree(folder, ignore_errors=True)
    make_corpus.SECONDS = 1
    with tempfile.TemporaryDirectory() as tmp:
        variants = tagged_variants(make_corpus.encode_sources(tmp), tmp)
    write_corpus(folder, variants, args.count)

if __name__ == "__main__":
    main()
