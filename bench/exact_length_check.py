#!/usr/bin/env python3
"""Compares liroinfo's exact length with ffprobe's packet count.

    exact_length_check.py --liroinfo PROGRAM LIST...

For every file of the list files: `liroinfo --exact --json` gives the exact
frame count and TMPEGaudio's duration; ffprobe gives the size of every packet
(an MP3 packet is one frame; ffprobe leaves a Xing/Info/VBRI frame out, as the
exact length does). Files are grouped by whether their first frame holds a
VBR header and whether their frame sizes vary (VBR: sizes differ by more than
the padding byte), and for each group it prints the number of files, the
largest difference of the frame counts, and the largest difference between
TMPEGaudio's duration and the exact length.
"""
import argparse
import json
import subprocess
import sys


def packet_sizes(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "packet=size", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return [int(line.strip().rstrip(",")) for line in out.splitlines() if line.strip()]


def has_vbr_header(path, mpeg, tag_size):
    if mpeg["vbr"]["found"]:
        return True
    with open(path, "rb") as f:
        f.seek(tag_size + mpeg["position"])
        frame = f.read(64)
    return any(id in frame for id in (b"Xing", b"Info", b"VBRI"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--liroinfo", required=True)
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()
    out = subprocess.run([args.liroinfo, "--exact", "--json"] + ["@" + l for l in args.lists],
                         check=True, capture_output=True, text=True).stdout
    groups = {}
    for line in out.splitlines():
        r = json.loads(line)
        path, mpeg = r["path"], r["mpeg"]
        sizes = packet_sizes(path)
        header = has_vbr_header(path, mpeg, r["id3v2"]["tag_size"])
        vbr = max(sizes) - min(sizes) > 1
        key = ("VBR" if vbr else "CBR") + (", VBR header" if header else ", no VBR header")
        frames_off = abs(mpeg["exact_frames"] - len(sizes))
        duration_off = abs(mpeg["duration"] - mpeg["exact_length"])
        g = groups.setdefault(key, [0, 0, 0.0])
        g[0] += 1
        g[1] = max(g[1], frames_off)
        g[2] = max(g[2], duration_off)
        if frames_off > 1:
            print(f"off by {frames_off} frames: {path}", file=sys.stderr)
    print(f"{'files':<22} {'count':>6} {'max |exact - ffprobe| frames':>29} "
          f"{'max |duration - exact| s':>25}")
    for key in sorted(groups):
        count, frames_off, duration_off = groups[key]
        print(f"{key:<22} {count:>6} {frames_off:>29} {duration_off:>25.3f}")
    worst = max(g[1] for g in groups.values())
    print("every file within one frame of ffprobe" if worst <= 1 else
          f"NOT within one frame: {worst}")
    return 0 if worst <= 1 else 1


if __name__ == "__main__":
    sys.exit(main())
