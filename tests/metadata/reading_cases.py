#!/usr/bin/env python3
"""Makes the files of docs/reading-mends.md, one a case, into a folder:

    reading_cases.py OUT

Audio comes from lame (a sine made by ffmpeg); tags and odd bytes are built
here. Nothing is fetched.
"""
import os
import struct
import subprocess
import sys
import tempfile


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame3(fid, content, flags=b"\0\0"):
    return fid.encode() + struct.pack(">I", len(content)) + flags + content


def frame4(fid, content, flags=b"\0\0"):
    return fid.encode() + syncsafe(len(content)) + flags + content


def tag(major, frames, flags=0, padding=0, extended=b""):
    body = extended + b"".join(frames) + b"\0" * padding
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(len(body)) + body


def unsynchronised(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] == 0 or data[i + 1] >= 0xE0):
            out.append(0)
    return bytes(out)


def id3v1(title, artist=b"Artist", genre=12):
    return (b"TAG" + title.ljust(30, b"\0")[:30] + artist.ljust(30, b"\0") + b"Album".ljust(30, b"\0")
            + b"2001" + b"comment".ljust(30, b"\0") + bytes([genre]))


def lame(tmp, name, seconds, args):
    wav = os.path.join(tmp, name + ".wav")
    out = os.path.join(tmp, name + ".mp3")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency=440:duration={seconds}", "-ac", "2", "-ar", "44100", wav], check=True)
    subprocess.run(["lame", "--quiet", *args, wav, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def layer1_frames(count):
    # MPEG 1 Layer I, 384 kbit/s, 44.1 kHz, mono, no CRC: 104 slots of 4
    # bytes (416 bytes), 420 with the padding slot. Silent: every bit
    # allocation is zero.
    out = b""
    for i in range(count):
        padded = i % 2 == 1
        header = bytes([0xFF, 0xFF, 0xC0 | (0x02 if padded else 0), 0xC4])
        out += header + b"\0" * ((420 if padded else 416) - 4)
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {}
    with tempfile.TemporaryDirectory() as tmp:
        cbr = lame(tmp, "cbr", 240, ["-b", "128"])          # Info header in its first frame
        plain = lame(tmp, "plain", 5, ["-b", "128", "-t"])  # no Info header
        short = lame(tmp, "short", 0.05, ["-b", "128", "-t"])

    # 1. Layer I at 44.1 kHz.
    files["1_layer1_44100.mp3"] = layer1_frames(1000)

    # 2. A 240 s CBR file whose Info frame has a 64 kbit/s header: the Info
    # frame is rewritten as a 208-byte frame that carries the same Info
    # header at the same offset (36); the audio stays 128 kbit/s.
    first = cbr[:417]
    assert first[36:40] == b"Info", first[36:40]
    info64 = bytes([0xFF, 0xFB, 0x50, first[3]]) + first[4:208]
    files["2_info_64k_header.mp3"] = info64 + cbr[417:]

    # 3. Two ID3v2 tags in a row: a new small tag put before the old one,
    # which holds a 150 KB picture.
    new_tag = tag(3, [frame3("TIT2", b"\0New title"), frame3("TPE1", b"\0New artist")], padding=64)
    picture = b"\0image/jpeg\0\x03\0" + b"\xff\xd8\xff\xe0" + bytes((i * 7) & 0x7F for i in range(150000))
    old_tag = tag(3, [frame3("TIT2", b"\0Old title"), frame3("APIC", picture)], padding=256)
    files["3_two_id3v2_tags.mp3"] = new_tag + old_tag + plain

    # 4. Genre "(16)" only (ID3v2.3 reference to the ID3v1 list: Reggae), and
    # "Rock (Live)".
    files["4_genre_ref.mp3"] = tag(3, [frame3("TIT2", b"\0Genre by number"), frame3("TCON", b"\0(16)")],
                                   padding=32) + plain
    files["4_genre_paren.mp3"] = tag(3, [frame3("TIT2", b"\0Genre with parenthesis"),
                                         frame3("TCON", b"\0Rock (Live)")], padding=32) + plain

    # 5. ID3v1 title with the rest of an older, longer title after its zero.
    files["5_id3v1_after_zero.mp3"] = plain + id3v1(b"Skupinove foto\0\0\x1cZapomenuty text")

    # 6. A short file without a VBR header (lame -t, 0.05 s).
    assert len(short) < 3458, len(short)
    files["6_short.mp3"] = short

    # Already mended on main: the user's comment before an iTunes one,
    # ID3v2.3 tag unsynchronisation, an ID3v2.4 extended header, ID3v2.4
    # frame unsynchronisation with a data length indicator.
    files["a_comm_itunnorm.mp3"] = tag(3, [
        frame3("TIT2", b"\0Comments"), frame3("COMM", b"\0eng\0My own comment"),
        frame3("COMM", b"\0engiTunNORM\0 000001A0 000001B0 00000C6E 00000D3B")], padding=32) + plain
    body = b"".join([frame3("TIT2", b"\0Unsynchronised \xff\xe0 title"), frame3("TPE1", b"\0Artist \xff")])
    files["b_v23_tag_unsync.mp3"] = b"ID3\x03\0\x80" + syncsafe(len(unsynchronised(body))) + \
        unsynchronised(body) + plain
    files["c_v24_extended_header.mp3"] = tag(4, [frame4("TIT2", b"\0Title past the extended header"),
                                                 frame4("TPE1", b"\0Artist")], flags=0x40, padding=16,
                                             extended=syncsafe(6) + b"\x01\0") + plain
    hi = b"\x01\xff\xfeH\0i\0"  # UTF-16 "Hi": FF FE needs an unsynchronisation byte
    files["d_v24_frame_unsync_dli.mp3"] = tag(4, [
        frame4("TIT2", syncsafe(len(hi)) + unsynchronised(hi), flags=b"\0\x03"),
        frame4("TPE1", b"\0Artist")], padding=16) + plain

    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
