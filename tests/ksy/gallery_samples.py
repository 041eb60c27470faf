#!/usr/bin/env python3
"""Samples for the public Kaitai Struct gallery's formats, which ships none:
those of make_samples.py, and small files of further formats written here
from each format's layout with the standard library alone.

    gallery_samples.py DIR

writes the files into DIR and DIR/gallery.tsv, one line a pair:
`GALLERY_PATH<TAB>SAMPLE` (GALLERY_PATH as in the gallery's tree, e.g.
`image/png.ksy`).
"""

import os
import pickle
import struct
import subprocess
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
files = {}  # name -> bytes
pairs = []  # (gallery path, name)


def add(gallery, name, data):
    files[name] = data
    pairs.append((gallery, name))


# make_samples.py's samples, under the gallery's names for their formats.
ours = {
    "image.png": "image/png.ksy", "image.gif": "image/gif.ksy", "image.bmp": "image/bmp.ksy",
    "indexed.bmp": "image/bmp.ksy",
    "tone.wav": "media/wav.ksy", "archive.zip": "archive/zip.ksy", "text.gz": "archive/gzip.ksy",
    "amd64.elf": "executable/elf.ksy", "mips_be.elf": "executable/elf.ksy",
    "two_sections.exe": "executable/microsoft_pe.ksy", "disk.mbr": "filesystem/mbr_partition_table.ksy",
    "disk.gpt": "filesystem/gpt_partition_table.ksy", "header.sqlite": "database/sqlite3.ksy",
}


def ip_checksum(b):
    if len(b) % 2:
        b += b"\0"
    s = sum(struct.unpack("!%dH" % (len(b) // 2), b))
    while s >> 16:
        s = (s & 0xffff) + (s >> 16)
    return ~s & 0xffff


def udp_ipv4():
    dns = struct.pack(">HHHHHH", 0x1234, 0x0100, 1, 0, 0, 0)
    dns += b"\x07example\x03com\x00" + struct.pack(">HH", 1, 1)
    udp = struct.pack(">HHHH", 53000, 53, 8 + len(dns), 0) + dns
    ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 1, 0, 64, 17, 0,
                     bytes([192, 0, 2, 1]), bytes([192, 0, 2, 53]))
    ip = ip[:10] + struct.pack(">H", ip_checksum(ip)) + ip[12:]
    return dns, udp, ip + udp


def network():
    dns, udp, ip = udp_ipv4()
    eth = bytes.fromhex("0200000000010200000000020800") + ip
    add("network/dns_packet.ksy", "query.dns", dns)
    add("network/udp_datagram.ksy", "query.udp", udp)
    add("network/ipv4_packet.ksy", "query.ipv4", ip)
    add("network/ethernet_frame.ksy", "query.ether", eth)
    pcap = struct.pack("<IHHiIII", 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1)
    for i in range(2):
        pcap += struct.pack("<IIII", 1767225600 + i, 0, len(eth), len(eth)) + eth
    add("network/pcap.ksy", "two.pcap", pcap)
    icmp = struct.pack(">BBHHH", 8, 0, 0, 7, 1) + b"ping"
    icmp = icmp[:2] + struct.pack(">H", ip_checksum(icmp)) + icmp[4:]
    add("network/icmp_packet.ksy", "echo.icmp", icmp)
    tcp = struct.pack(">HHIIBBHHH", 40000, 80, 1, 0, 5 << 4, 0x02, 65535, 0, 0)
    add("network/tcp_segment.ksy", "syn.tcp", tcp)
    ip6 = struct.pack(">IHBB16s16s", 6 << 28, len(udp), 17, 64, bytes(15) + b"\1", bytes(15) + b"\2") + udp
    add("network/ipv6_packet.ksy", "query.ipv6", ip6)
    add("network/hccapx.ksy", "one.hccapx", b"HCPX" + struct.pack("<IB", 4, 0) + bytes(393 - 9))


def media():
    add("media/au.ksy", "tone.au",
        b".snd" + struct.pack(">IIIII", 28, 8, 3, 8000, 1) + b"Tone" + bytes(range(8)))
    midi = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
    track = bytes([0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xff, 0x2f, 0])
    midi += b"MTrk" + struct.pack(">I", len(track)) + track
    add("media/standard_midi_file.ksy", "note.mid", midi)
    stl = b"Morva".ljust(80, b" ") + struct.pack("<I", 1)
    stl += struct.pack("<12fH", 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0)
    add("media/stl.ksy", "triangle.stl", stl)
    ivf = b"DKIF" + struct.pack("<HH4sHHIIII", 0, 32, b"VP80", 16, 16, 30, 1, 1, 0)
    ivf += struct.pack("<IQ", 4, 0) + b"\x10\x02\x00\x9d"
    add("media/vp8_duck_ivf.ksy", "frame.ivf", ivf)
    voc = b"Creative Voice File\x1a" + struct.pack("<HHH", 26, 0x010a, 0x1129)
    voc += bytes([1]) + struct.pack("<I", 2 + 4)[:3] + bytes([0xa6, 0]) + bytes([0x80] * 4) + b"\0"
    add("media/creative_voice_file.ksy", "sound.voc", voc)
    tag = b"TAG" + b"Title".ljust(30, b"\0") + b"Artist".ljust(30, b"\0") + b"Album".ljust(30, b"\0")
    tag += b"2026" + b"Comment".ljust(28, b"\0") + b"\0\x03" + b"\x0c"
    add("media/id3v1_1.ksy", "tagged.mp3", bytes(64) + tag)


def images():
    bmp = struct.pack("<IiiHHIIiiII", 40, 1, 2, 1, 32, 0, 8, 0, 0, 0, 0) + bytes(8) + bytes(4)
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(bmp), 22) + bmp
    add("image/ico.ksy", "one.ico", ico)
    tga = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0x20) + bytes(12)
    ext_at = len(tga)
    tga += struct.pack("<H", 495) + bytes(493)
    tga += struct.pack("<II", ext_at, 0) + b"TRUEVISION-XFILE.\0"
    add("image/tga.ksy", "square.tga", tga)
    pcx = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, 3, 1, 72, 72) + bytes(48)
    pcx += struct.pack("<BBHHHH", 0, 1, 4, 1, 0, 0) + bytes(54) + bytes([0xc4, 7]) * 2
    pcx += b"\x0c" + bytes(range(256)) * 3  # the 256-colour palette at the end
    add("image/pcx.ksy", "lines.pcx", pcx)


def archives():
    def cpio(name, data, mode):
        n = name.encode() + b"\0"
        h = struct.pack("<13H", 0o070707, 1, 1, mode, 0, 0, 1, 0, 0, 0, len(n), len(data) >> 16,
                        len(data) & 0xffff)
        return h + n + (b"\0" if len(n) % 2 else b"") + data + (b"\0" if len(data) % 2 else b"")
    add("archive/cpio_old_le.ksy", "files.cpio",
        cpio("a.txt", b"cpio!\n", 0o100644) + cpio("TRAILER!!!", b"", 0))
    entries = [(b"ONE", b"first lump"), (b"TWO", b"second")]
    body = b""
    index = b""
    for name, data in entries:
        index += struct.pack("<ii8s", 12 + len(body), len(data), name)
        body += data
    add("game/doom_wad.ksy", "two.wad", b"PWAD" + struct.pack("<ii", len(entries), 12 + len(body)) + body + index)
    content = b"quake pak file\n"
    pak = b"PACK" + struct.pack("<II", 12 + len(content), 64) + content
    pak += b"maps/readme.txt".ljust(56, b"\0") + struct.pack("<II", 12, len(content))
    add("game/quake_pak.ksy", "one.pak", pak)


def others():
    add("serialization/python_pickle.ksy", "value.pickle",
        pickle.dumps({"name": "morva", "sizes": [1, 2, 3], "ok": True}, protocol=2))
    add("serialization/msgpack.ksy", "map.msgpack", bytes([0x82, 0xa1, 0x61, 0x01, 0xa1, 0x62, 0x93, 1, 2, 3]))
    doc = b"\x02name\x00" + struct.pack("<i", 6) + b"morva\0" + b"\x10n\x00" + struct.pack("<i", 7)
    add("serialization/bson.ksy", "doc.bson", struct.pack("<i", 4 + len(doc) + 1) + doc + b"\0")
    add("serialization/asn1/asn1_der.ksy", "seq.der", bytes.fromhex("300a020101040568656c6c6f"))
    add("serialization/google_protobuf.ksy", "message.pb", bytes.fromhex("089601120774657374696e67"))
    key = b"ssh-ed25519"
    add("security/ssh_public_key.ksy", "ed25519.pub.bin",
        struct.pack(">I", len(key)) + key + struct.pack(">I", 32) + bytes(range(32)))
    add("windows/windows_systemtime.ksy", "time.systemtime", struct.pack("<8H", 2026, 11, 2, 3, 13, 37, 21, 500))
    add("common/dos_datetime.ksy", "time.dosdt",
        struct.pack("<HH", (13 << 11) | (37 << 5) | 10, ((2026 - 1980) << 9) | (11 << 5) | 3))
    add("common/vlq_base128_le.ksy", "number.vlq", bytes([0xe5, 0x8e, 0x26]))
    add("common/vlq_base128_be.ksy", "number.vlqbe", bytes([0x86, 0xc3, 0x17]))
    add("common/riff.ksy", "riff.wav", None)
    prg, chr_ = bytes(16384), bytes(8192)
    add("firmware/ines.ksy", "game.nes", b"NES\x1a" + bytes([1, 1, 0, 0]) + bytes(8) + prg + chr_)
    image = b"Morva boot image"
    head = struct.pack(">IIIIIIIBBBB32s", 0x27051956, 0, 1767225600, len(image), 0x80008000, 0x80008000,
                       zlib.crc32(image), 5, 2, 2, 0, b"morva".ljust(32, b"\0"))
    head = head[:4] + struct.pack(">I", zlib.crc32(head)) + head[8:]
    add("firmware/uimage.ksy", "boot.uimage", head + image)
    js = b'{"asset":{"version":"2.0"}}'.ljust(28, b" ")
    glb = b"glTF" + struct.pack("<II", 2, 12 + 8 + len(js)) + struct.pack("<I", len(js)) + b"JSON" + js
    add("3d/gltf_binary.ksy", "empty.glb", glb)
    strings = [(b"", b"Project-Id-Version: morva\n"), (b"Hello", b"Hallo")]
    n = len(strings)
    orig_at, trans_at = 28, 28 + 8 * n
    text_at = trans_at + 8 * n
    table = b""
    o_tab = t_tab = b""
    for o, _ in strings:
        o_tab += struct.pack("<II", len(o), text_at + len(table))
        table += o + b"\0"
    for _, t in strings:
        t_tab += struct.pack("<II", len(t), text_at + len(table))
        table += t + b"\0"
    mo = struct.pack("<IIIIIII", 0x950412de, 0, n, orig_at, trans_at, 0, 0) + o_tab + t_tab + table
    add("database/gettext_mo.ksy", "de.mo", mo)
    edid = bytearray(b"\x00\xff\xff\xff\xff\xff\xff\x00" + bytes(120))
    edid[8:10] = struct.pack(">H", (ord("M") - 64) << 10 | (ord("R") - 64) << 5 | (ord("V") - 64))
    edid[18:20] = b"\x01\x04"
    edid[127] = (-sum(edid[:127])) & 0xff
    add("hardware/edid.ksy", "screen.edid", bytes(edid))
    nbt = b"\x0a\x00\x05hello" + b"\x08\x00\x04name" + struct.pack(">H", 5) + b"morva" + b"\x00"
    add("game/minecraft_nbt.ksy", "hello.nbt", nbt)
    dos = b"MZ" + struct.pack("<13H", 66, 1, 0, 4, 0, 0xffff, 0, 0xb8, 0, 0, 0, 0x40, 0)
    dos = dos.ljust(64, b"\0") + b"\xcd\x20"
    add("executable/dos_mz.ksy", "tiny.exe", dos)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gallery_samples.py DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(here, "make_samples.py"), out], check=True)
    for name, gallery in ours.items():
        pairs.append((gallery, name))
    network()
    media()
    images()
    archives()
    others()
    for name, data in files.items():
        if data is not None:
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
    # The RIFF template reads our WAV.
    with open(os.path.join(out, "tone.wav"), "rb") as src, open(os.path.join(out, "riff.wav"), "wb") as dst:
        dst.write(src.read())
    with open(os.path.join(out, "gallery.tsv"), "w") as f:
        for gallery, name in pairs:
            f.write("%s\t%s\n" % (gallery, name))


if __name__ == "__main__":
    main()
