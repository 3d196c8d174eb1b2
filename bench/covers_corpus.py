#!/usr/bin/env python3
"""Makes the two corpora of the cover benchmark (bench/covers_run.sh): 10,000
small real MP3 files each, the same files but for the pictures in their tags.

    covers_corpus.py [FOLDER] [--count N]

FOLDER/without/ holds the listing benchmark's files (listing_corpus.py: ten
one-second encodes, forty tag variants, no pictures); FOLDER/with/ the same
variants after mutagen added a front cover of 200 KB to 1 MB (random bytes
behind a JPEG header, a size of its own for each variant) and, in every
fifth variant, a back cover and an artist picture as well (3 pictures).
Each folder has its list.txt. Default FOLDER: build/covers-corpus.
"""
import argparse
import os
import random
import shutil
import tempfile

from mutagen.id3 import APIC, ID3

import listing_corpus
import make_corpus


def picture(rng, size):
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + rng.randbytes(size - 13) + b"\xff\xd9"


def with_covers(variants, tmp):
    rng = random.Random(2027)
    out = []
    for v, data in enumerate(variants):
        path = os.path.join(tmp, f"covered{v}.mp3")
        with open(path, "wb") as f:
            f.write(data)
        tags = ID3(path)
        version = tags.version[1]
        size = 200 * 1024 + (v * 824 * 1024) // (len(variants) - 1)  # 200 KB .. 1 MB
        tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="Cover", data=picture(rng, size)))
        if v % 5 == 0:
            tags.add(APIC(encoding=1, mime="image/jpeg", type=4, desc="Back",
                          data=picture(rng, 150 * 1024)))
            tags.add(APIC(encoding=1, mime="image/png", type=8, desc="Artist",
                          data=b"\x89PNG\r\n\x1a\n" + rng.randbytes(60 * 1024)))
        # Keep the ID3v1 tag the variant has (mutagen leaves it by default).
        tags.save(path, v2_version=version)
        with open(path, "rb") as f:
            out.append(f.read())
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="build/covers-corpus")
    parser.add_argument("--count", type=int, default=10000)
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    shutil.rmtree(folder, ignore_errors=True)
    make_corpus.SECONDS = 1
    with tempfile.TemporaryDirectory() as tmp:
        plain = listing_corpus.tagged_variants(make_corpus.encode_sources(tmp), tmp)
        covered = with_covers(plain, tmp)
    listing_corpus.write_corpus(os.path.join(folder, "without"), plain, args.count)
    listing_corpus.write_corpus(os.path.join(folder, "with"), covered, args.count)


if __name__ == "__main__":
    main()
