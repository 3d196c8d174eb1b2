#!/usr/bin/env python3
"""Writes the starting inputs of the fuzz targets into a folder:

    make_seeds.py OUT        ->  OUT/fuzz_id3v1/, OUT/fuzz_id3v2/, OUT/fuzz_mpeg/, OUT/fuzz_vendor/
    make_seeds.py --picture-regressions fuzz/regressions
                             ->  the tags with pictures alone (no lame or ffmpeg needed)

Short files made by lame (CBR, VBR with a Xing header, CRC, MPEG 2 and 2.5,
mono) and ffmpeg (Layer II), cut to a few windows, and tags built byte by
byte. Nothing here needs to be kept: the fuzzers grow their own corpus.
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


def unsynchronised(data):
    return data.replace(b"\xff", b"\xff\0")


def frame2(fid, content):
    return fid.encode() + struct.pack(">I", len(content))[1:] + content


def utf16(text):
    return b"\x01\xff\xfe" + text.encode("utf-16-le")


def tag(major, frames, flags=0, padding=32):
    body = b"".join(frames) + b"\0" * padding
    footer = b"3DI" + bytes([major, 0, flags]) + syncsafe(len(body)) if flags & 0x10 else b""
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(len(body)) + body + footer


def id3v1(title, track=None, genre=17):
    comment = b"comment".ljust(28 if track else 30, b"\0")
    tail = comment + (b"\0" + bytes([track]) if track else b"")
    return (b"TAG" + title.ljust(30, b"\0") + b"Artist".ljust(30, b" ") + b"Album".ljust(30, b"\0")
            + b"2001" + tail + bytes([genre]))


JPEG = b"\xff\xd8\xff\xe0\0\x10JFIF\0" + bytes(range(256)) * 4 + b"\xff\xd9"
PNG = b"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR" + b"\0" * 17 + b"\0\0\0\0IEND\xaeB`\x82"


def apic(mime, ptype, desc, data, encoding=0):
    term = b"\0\0" if encoding in (1, 2) else b"\0"
    return bytes([encoding]) + mime + b"\0" + bytes([ptype]) + desc + term + data


def picture_seeds(audio):
    """Tags with pictures, whole and broken: what the picture listing and its
    lazy reads must take (also written to fuzz/regressions/, see
    write_picture_regressions)."""
    seeds = {}
    # A picture frame whose size runs past the end of the tag (and the file).
    big = b"APIC" + struct.pack(">I", 1 << 20) + b"\0\0" + apic(b"image/jpeg", 3, b"big", JPEG)
    seeds["picture_larger_than_tag"] = tag(3, [frame3("TIT2", b"\0T"), big], padding=0) + audio
    # Zero-length picture frames, and one with a head but no picture bytes.
    seeds["picture_zero_length"] = tag(3, [frame3("APIC", b""), frame3("APIC", apic(b"image/png", 3, b"d", b"")),
                                           frame3("APIC", apic(b"image/png", 4, b"", PNG))]) + audio
    seeds["picture_zero_length_v4"] = tag(4, [frame4("APIC", b""), frame4("APIC", b"\x03"),
                                              frame4("APIC", apic(b"image/jpeg", 3, b"x", JPEG, 3))]) + audio
    # A MIME type that does not fit the bytes, one that is no image, none.
    seeds["picture_wrong_mime"] = tag(3, [frame3("APIC", apic(b"image/png", 3, b"png?", JPEG)),
                                          frame3("APIC", apic(b"text/plain", 4, b"", PNG)),
                                          frame3("APIC", apic(b"", 8, b"no mime", JPEG)),
                                          frame3("APIC", apic(b"-->", 0, b"link", b"http://x/"))]) + audio
    # A JPEG cut short (no end marker), as the only and as the front cover.
    seeds["picture_truncated_jpeg"] = tag(3, [frame3("APIC", apic(b"image/jpeg", 4, b"", JPEG)),
                                              frame3("APIC", apic(b"image/jpeg", 3, b"cut", JPEG[:300]))]) + audio
    # UTF-16 and UTF-8 descriptions, ID3v2.2 "PIC", an unsynchronised tag,
    # ID3v2.4 frame flags (unsynchronised, data length indicator) on a picture.
    seeds["picture_v3_utf16"] = tag(3, [frame3("APIC", apic(b"image/jpeg", 3, "\u65e5\u672c".encode("utf-16"),
                                                            JPEG, 1))]) + audio
    seeds["picture_v2_pic"] = tag(2, [frame2("PIC", b"\0JPG\x03cover\0" + JPEG),
                                      frame2("PIC", b"\0PNG\x04\0" + PNG),
                                      frame2("PIC", b"\0BM\x00"), frame2("PIC", b"\0")]) + audio
    body = b"".join([frame3("APIC", apic(b"image/jpeg", 3, b"u", JPEG)), frame3("TIT2", b"\0\xff")])
    seeds["picture_v3_unsync"] = b"ID3\x03\0\x80" + syncsafe(len(unsynchronised(body))) + \
        unsynchronised(body) + audio
    content = apic(b"image/jpeg", 3, b"f", JPEG)
    seeds["picture_v4_frame_flags"] = tag(4, [
        frame4("APIC", syncsafe(len(content)) + unsynchronised(content), flags=b"\0\x03"),
        frame4("APIC", apic(b"image/png", 4, b"", PNG), flags=b"\0\x01")]) + audio
    return seeds


def write_picture_regressions(folder):
    """Writes the picture seeds without audio into fuzz/regressions/<target>/."""
    for target in ("fuzz_id3v2", "fuzz_id3v2_resave"):
        os.makedirs(os.path.join(folder, target), exist_ok=True)
        for name, data in picture_seeds(b"\xff\xfb\x90\x44" + b"\0" * 413).items():
            with open(os.path.join(folder, target, name), "wb") as f:
                f.write(data)


def encode(tmp, name, lame_args=None, ffmpeg_args=None, rate=44100, channels=2, seconds=1):
    wav = os.path.join(tmp, f"{name}.wav")
    out = os.path.join(tmp, f"{name}.mp3")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency=330:duration={seconds}", "-ac", str(channels), "-ar", str(rate),
                    wav], check=True)
    if lame_args is not None:
        subprocess.run(["lame", "--quiet", *lame_args, wav, out], check=True)
    else:
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", wav, *ffmpeg_args, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def main():
    out = sys.argv[1]
    seeds = {t: {} for t in ("fuzz_id3v1", "fuzz_id3v2", "fuzz_id3v2_resave", "fuzz_mpeg",
                             "fuzz_vendor")}

    with tempfile.TemporaryDirectory() as tmp:
        audio = {
            "cbr128": encode(tmp, "cbr128", ["-b", "128", "--noreplaygain", "-t"]),
            "vbr": encode(tmp, "vbr", ["-V", "2"]),
            "crc": encode(tmp, "crc", ["-b", "192", "-p", "-t"]),
            "mpeg2mono": encode(tmp, "m2", ["-b", "32", "-m", "m", "-t"], rate=22050, channels=1),
            "mpeg25": encode(tmp, "m25", ["-b", "16", "-m", "m", "-t"], rate=8000, channels=1),
            "layer2": encode(tmp, "l2", ffmpeg_args=["-c:a", "mp2", "-b:a", "192k", "-f", "mp2"]),
            "dual": encode(tmp, "dual", ["-b", "160", "-m", "d", "-p", "-t"]),
        }

    window = 3458
    for name, data in audio.items():
        seeds["fuzz_mpeg"][name] = data[: 3 * window]
        seeds["fuzz_vendor"][name] = struct.pack("<H", 5 * 418) + data[-window:]
    # A VBRI header where a Xing header would be (MPEG 1 stereo: offset 36).
    frame = bytearray(b"\xff\xfb\x90\x44" + b"\0" * 413)
    frame[36:54] = b"VBRI" + b"\0\x01\0\0\x39" + struct.pack(">II", 3000000, 10000)
    seeds["fuzz_mpeg"]["vbri"] = bytes(frame) * 10
    seeds["fuzz_vendor"]["gogo_lame"] = b"\xff\x0f" + b"GOGO" + b"\0" * 100 + b"LAME3.93" + b"\0" * 40
    seeds["fuzz_vendor"]["short"] = b"\x05\x00LAME3.9"

    cbr = audio["cbr128"][:window]
    seeds["fuzz_id3v1"]["v10"] = cbr + id3v1(b"Title")
    seeds["fuzz_id3v1"]["v11"] = cbr[:200] + id3v1(b"Title\0x", track=5)
    seeds["fuzz_id3v1"]["lower"] = b"tag" + b"\0" * 125
    seeds["fuzz_id3v1"]["exact"] = id3v1(b"T" * 30, track=255, genre=255)

    v3 = [frame3("TIT2", utf16("Caf\u00e9")), frame3("TPE1", b"\0Artist"), frame3("TRCK", b"\x003/12"),
          frame3("TCON", b"\0(17)Rock"), frame3("COMM", b"\0engdesc\0Hello"),
          frame3("WXXX", b"\0\0http://example.com"), frame3("TYER", b"\x002004"),
          frame3("TIT1", b"\0Group", flags=b"\0\x80")]
    v4 = [frame4("TIT2", b"\0Title"), frame4("TDRC", b"\x002004-05-01"),
          frame4("COMM", b"\x01eng\xff\xfed\0\0\0\xff\xfeH\0i\0")]
    v2 = [frame2("TT2", b"\0Title"), frame2("TP1", utf16("Artist")), frame2("COM", b"\0engd\0c")]
    seeds["fuzz_id3v2"]["v3"] = tag(3, v3) + cbr[:600]
    seeds["fuzz_id3v2"]["v4_footer"] = tag(4, v4, flags=0x10) + cbr[:600]
    seeds["fuzz_id3v2"]["v2"] = tag(2, v2) + cbr[:600]
    seeds["fuzz_id3v2"]["too_big"] = b"ID3\x03\0\0\x7f\x7f\x7f\x7f" + frame3("TIT2", b"\0x")
    seeds["fuzz_id3v2"]["picture"] = tag(3, [frame3("TIT2", b"\0T"),
                                             frame3("APIC", b"\0image/jpeg\0\x03\0" + b"\xff\xd8" * 600),
                                             frame3("TALB", b"\0Album")]) + cbr[:600]
    # Extended headers, unsynchronisation, ID3v2.4 frame flags, sizes written
    # as plain numbers, iTunes' own comments, and two tags in a row.
    seeds["fuzz_id3v2"]["v3_extended"] = tag(3, [b"\0\0\0\x06\0\0\0\0\0\0"] + v3, flags=0x40) + cbr[:300]
    seeds["fuzz_id3v2"]["v4_extended"] = tag(4, [syncsafe(6) + b"\x01\0"] + v4, flags=0x40) + cbr[:300]
    seeds["fuzz_id3v2"]["v3_unsync"] = (
        b"ID3\x03\0\x80" + syncsafe(len(unsynchronised(b"".join(v3)))) +
        unsynchronised(b"".join(v3)) + cbr[:300])
    seeds["fuzz_id3v2"]["v4_frame_flags"] = tag(4, [
        frame4("TIT2", syncsafe(3) + unsynchronised(b"\0H\xff"), flags=b"\0\x03"),
        frame4("TPE1", b"\x07\0Grouped", flags=b"\0\x40"),
        frame4("TALB", b"\0zip", flags=b"\0\x08")]) + cbr[:300]
    seeds["fuzz_id3v2"]["v4_plain_sizes"] = tag(4, [
        frame3("APIC", b"\0image/png\0\x03\0" + b"\x89" * 300), frame3("TIT2", b"\0Plain")]) + cbr[:300]
    seeds["fuzz_id3v2"]["itunes_comments"] = tag(3, [
        frame3("COMM", b"\0engiTunNORM\0 000001A0"), frame3("COMM", b"\0eng\0mine"),
        frame3("Date", b"\x000506"), frame3("TRCK", b"\0A1")]) + cbr[:300]
    seeds["fuzz_id3v2"]["stacked"] = tag(3, v3) + tag(4, v4) + cbr[:300]
    seeds["fuzz_id3v2"].update(picture_seeds(cbr[:300]))
    seeds["fuzz_id3v2_resave"] = dict(seeds["fuzz_id3v2"])
    seeds["fuzz_mpeg"]["tagged"] = seeds["fuzz_id3v2"]["v3"] + audio["vbr"][:2 * window]

    # Reading mends: a Layer I stream at 44.1 kHz (416- and 420-byte frames),
    # lame's Info header in a CBR file, two ID3v2 tags in a row before the
    # audio, a short file without a VBR header, an ID3v1 title with bytes
    # after its zero, and genre references.
    seeds["fuzz_mpeg"]["layer1_44100"] = b"".join(
        bytes([0xFF, 0xFF, 0xC0 | (2 * (i % 2)), 0xC4]) + b"\0" * (412 + 4 * (i % 2)) for i in range(12))
    with tempfile.TemporaryDirectory() as tmp:
        seeds["fuzz_mpeg"]["info_header"] = encode(tmp, "info", ["-b", "128"])[: 3 * window]
    seeds["fuzz_mpeg"]["two_tags"] = tag(3, v3) + tag(3, [frame3("TIT2", b"\0Old")], padding=4000) + \
        audio["cbr128"][:2 * window]
    seeds["fuzz_mpeg"]["short"] = audio["cbr128"][:2000]
    seeds["fuzz_id3v1"]["after_zero"] = cbr[:200] + id3v1(b"Skupinove foto\0\0\x1cold tail")
    seeds["fuzz_id3v2"]["genre_refs"] = tag(3, [frame3("TCON", b"\0(16)"), frame3("TIT1", b"\0(RX)"),
                                                frame3("TCON", b"\0Rock (Live)")]) + cbr[:300]

    for target, files in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--picture-regressions"]:
        write_picture_regressions(sys.argv[2])
    else:
        main()
