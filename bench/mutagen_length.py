#!/usr/bin/env python3
"""The peer: mutagen reads each file's tags and play time and prints the play
time in whole seconds, a tab, the path.

    mutagen_length.py LISTFILE
"""
import sys

from mutagen.mp3 import MP3


def main():
    if len(sys.argv) != 2:
        print("usage: mutagen_length.py LISTFILE", file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        lines = f.read().split(b"\n")
    out = sys.stdout.buffer
    for line in lines:
        line = line.rstrip(b"\r")
        if not line or line.startswith(b"#"):
            continue
        seconds = 0
        try:
            audio = MP3(line)
            seconds = int(audio.info.length)
            if audio.tags is not None:
                audio.tags.get("TIT2")
        except Exception:
            pass
        out.write(b"%d\t%s\n" % (seconds, line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
