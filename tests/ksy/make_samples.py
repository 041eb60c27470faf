#!/usr/bin/env python3
"""Small sample files of the formats Morva's templates read, written from the
formats' own layouts with the standard library alone, and what a reading of
each must find.

    make_samples.py DIR

writes DIR/NAME for each sample and DIR/expected.tsv: one line a fact,
`NAME<TAB>TEMPLATE<TAB>LINE`, LINE being a whole line that the field dump
(`PATH OFFSET SIZE VALUE`) of NAME with templates/TEMPLATE.ksy (or, for a
TEMPLATE with a folder, TEMPLATE.ksy from the source's root: the fixture of
the dump's own rules) must hold, or
`!status N` for the dump's exit status (0 read whole, 4 stopped part-way).
The offsets are where this script put each field, so a template that reads
a field from the wrong place, or with the wrong size or byte order, fails.
"""

import io
import os
import struct
import sys
import tarfile
import zlib

import rule_samples

samples = {}   # name -> bytes
expected = []  # (name, template, line)


def expect(name, template, *lines, status=0):
    for line in lines:
        expected.append((name, template, line))
    expected.append((name, template, "!status %d" % status))


def hex_value(b):
    """Bytes as the dump writes them."""
    return "hex:" + b[:32].hex() + ("..." if len(b) > 32 else "")


# --- PNG -------------------------------------------------------------------

def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data)))


def make_png():
    width, height = 91, 7
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    text = b"Title\0Morva"
    rows = b"".join(b"\0" + bytes((x + y) % 4 for x in range(width)) for y in range(height))
    idat = zlib.compress(rows, 9)
    body = (png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", plte) + png_chunk(b"tEXt", text) +
            png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))
    data = b"\x89PNG\r\n\x1a\n" + body
    samples["image.png"] = data
    idat_at = 8 + 25 + 24 + 23
    expect("image.png", "png",
           "magic 0 8 hex:89504e470d0a1a0a",
           "chunks 8 %d [5]" % (len(data) - 8),
           "chunks[0] 8 25 {chunk}",
           "chunks[0].len_data 8 4 13",
           'chunks[0].type 12 4 "IHDR"',
           "chunks[0].data 16 13 {ihdr}",
           "chunks[0].data.width 16 4 91",
           "chunks[0].data.height 20 4 7",
           "chunks[0].data.color_type 25 1 3(indexed)",
           "chunks[0].data.interlace_method 28 1 0(none)",
           "chunks[0].crc 29 4 %d" % zlib.crc32(b"IHDR" + ihdr),
           "chunks[1].data.entries [4]".replace(" [4]", " 41 12 [4]"),
           "chunks[1].data.entries[1].r 44 1 255",
           'chunks[2].data.keyword 65 6 "Title"',
           'chunks[2].data.text 71 5 "Morva"',
           "chunks[3].len_data %d 4 %d" % (idat_at, len(idat)),
           'chunks[4].type %d 4 "IEND"' % (idat_at + 12 + len(idat) + 4))
    # A magic that matches and a chunk that runs past the end.
    cut = data[:8 + 8 + 6]
    samples["truncated.png"] = cut
    expect("truncated.png", "png",
           "chunks[0].len_data 8 4 13",
           "! 16 - !error end of stream (in chunks[0].data)", status=4)


# --- GIF -------------------------------------------------------------------

def make_gif():
    screen = struct.pack("<HHBBB", 4, 3, 0x80 | (1 << 4) | 1, 0, 0)
    table = bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255])
    gce = bytes([0x21, 0xf9, 4, (2 << 2) | 1]) + struct.pack("<HB", 10, 3) + b"\0"
    image = bytes([0x2c]) + struct.pack("<HHHHB", 0, 0, 4, 3, 0)
    lzw = bytes([2, 5, 0x84, 0x1d, 0x81, 0x7a, 0x50, 0])  # min code size, one sub-block, end
    data = b"GIF89a" + screen + table + gce + image + lzw + b"\x3b"
    samples["image.gif"] = data
    gce_at = 13 + 12
    image_at = gce_at + len(gce)
    expect("image.gif", "gif",
           "magic 0 3 hex:474946",
           'version 3 3 "89a"',
           "screen.width 6 2 4",
           "screen.height 8 2 3",
           "screen.has_color_table 10 1b true",
           "screen.color_resolution 10.1 3b 1",
           "screen.sorted 10.4 1b false",
           "screen.color_table_size 10.5 3b 1",
           "global_color_table 13 12 {color_table}",
           "global_color_table.entries 13 12 [4]",
           "global_color_table.entries[3].b %d 1 255" % (13 + 11),
           "blocks 25 %d [3]" % (len(data) - 25),
           "blocks[0].block_type %d 1 33(extension)" % gce_at,
           "blocks[0].body.label %d 1 249(graphic_control)" % (gce_at + 1),
           "blocks[0].body.body.disposal_method %d.3 3b 2" % (gce_at + 3),
           "blocks[0].body.body.has_transparent_color %d.7 1b true" % (gce_at + 3),
           "blocks[0].body.body.delay_time %d 2 10" % (gce_at + 4),
           "blocks[1].body.width %d 2 4" % (image_at + 5),
           "blocks[1].body.local_color_table - - null",
           "blocks[1].body.data.entries [2]".replace(" [2]", " %d 7 [2]" % (image_at + 11)),
           "blocks[1].body.data.entries[0].bytes %d 5 hex:841d817a50" % (image_at + 12),
           "blocks[2].block_type %d 1 59(trailer)" % (len(data) - 1))
    # A magic that matches and a version that does not.
    samples["bad_version.gif"] = b"GIF88a" + data[6:]
    expect("bad_version.gif", "gif",
           "magic 0 3 hex:474946",
           "! 3 - !error not valid (in version)", status=4)


# --- BMP -------------------------------------------------------------------

def make_bmp():
    width, height = 3, 2
    row = bytes(range(width * 3)) + b"\0" * 3  # padded to 4 bytes
    pixels = row * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 54)
    data = header + info + pixels
    samples["image.bmp"] = data
    expect("image.bmp", "bmp",
           "magic 0 2 hex:424d",
           "len_file 2 4 %d" % len(data),
           "ofs_bitmap 10 4 54",
           "len_dib_header 14 4 40",
           "dib_header 18 36 {bitmap_info_header}",
           "dib_header.width 18 4 3",
           "dib_header.height 22 4 2",
           "dib_header.bits_per_pixel 28 2 24",
           "dib_header.compression 30 4 0(rgb)",
           "dib_header.masks - - null",
           "color_table - - null",
           "num_colors - - 0",
           "bitmap 54 24 hex:" + pixels.hex())
    # Eight bits a pixel: a colour table of the two colours it says it uses.
    palette = bytes([0, 0, 0, 0, 0xff, 0x80, 0x40, 0])
    pixels = bytes([0, 1, 0, 0, 1, 0, 0, 0])
    info = struct.pack("<IiiHHIIiiII", 40, 2, -2, 1, 8, 0, len(pixels), 0, 0, 2, 0)
    data = b"BM" + struct.pack("<IHHI", 14 + 40 + 8 + 8, 0, 0, 62) + info + palette + pixels
    samples["indexed.bmp"] = data
    expect("indexed.bmp", "bmp",
           "dib_header.height 22 4 -2",
           "dib_header.num_colors_used 46 4 2",
           "num_colors - - 2",
           "color_table 54 8 [2]",
           "color_table[1].blue 58 1 255",
           "color_table[1].red 60 1 64",
           "bitmap 62 8 hex:" + pixels.hex())


# --- WAV -------------------------------------------------------------------

def make_wav():
    fmt = struct.pack("<HHIIHH", 1, 2, 8000, 8000 * 4, 4, 16)
    samples_bytes = b"".join(struct.pack("<hh", i * 100, -i * 100) for i in range(10))
    info = b"INFO" + b"INAM" + struct.pack("<I", 5) + b"Tone\0" + b"\0"
    chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt +
              b"data" + struct.pack("<I", len(samples_bytes)) + samples_bytes +
              b"LIST" + struct.pack("<I", len(info)) + info)
    data = b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks
    samples["tone.wav"] = data
    data_at = 12 + 8 + len(fmt)
    list_at = data_at + 8 + len(samples_bytes)
    expect("tone.wav", "wav",
           "magic 0 4 hex:52494646",
           "len_riff 4 4 %d" % (len(data) - 8),
           "chunks 12 %d {chunk_list}" % len(chunks),
           'chunks.entries[0].id 12 4 "fmt "',
           "chunks.entries[0].data.audio_format 20 2 1(pcm)",
           "chunks.entries[0].data.num_channels 22 2 2",
           "chunks.entries[0].data.sample_rate 24 4 8000",
           "chunks.entries[0].data.bits_per_sample 34 2 16",
           "chunks.entries[0].data.len_extension - - null",
           'chunks.entries[1].id %d 4 "data"' % data_at,
           "chunks.entries[1].len_data %d 4 40" % (data_at + 4),
           'chunks.entries[2].data.list_type %d 4 "INFO"' % (list_at + 8),
           'chunks.entries[2].data.entries[0].id %d 4 "INAM"' % (list_at + 12),
           "chunks.entries[2].data.entries[0].pad %d 1 hex:00" % (list_at + 12 + 8 + 5))
    samples["truncated.wav"] = data[:30]
    expect("truncated.wav", "wav",
           "len_riff 4 4 %d" % (len(data) - 8),
           "! 12 - !error end of stream (in chunks)", status=4)


# --- ZIP -------------------------------------------------------------------

def make_zip():
    entries = [("hello.txt", b"Hello, Morva!\n", 0),
               ("dir/data.bin", bytes(range(256)) * 4, 8),
               ("empty", b"", 0)]
    out = b""
    central = b""
    places = []
    time, date = (13 << 11) | (37 << 5) | 21, ((2026 - 1980) << 9) | (11 << 5) | 3
    for name, content, method in entries:
        if method == 8:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            stored = c.compress(content) + c.flush()
        else:
            stored = content
        crc = zlib.crc32(content)
        n = name.encode()
        places.append((len(out), len(stored)))
        local = struct.pack("<4sHHHHHIIIHH", b"PK\3\4", 20, 0, method, time, date, crc,
                            len(stored), len(content), len(n), 0) + n
        central += struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\1\2", 0x031e, 20, 0, method, time, date,
                               crc, len(stored), len(content), len(n), 0, 0, 0, 0,
                               0o100644 << 16, len(out)) + n
        out += local + stored
    cd_at = len(out)
    comment = b"three"
    eocd = struct.pack("<4sHHHHIIH", b"PK\5\6", 0, 0, 3, 3, len(central), cd_at, len(comment)) + comment
    data = out + central + eocd
    samples["archive.zip"] = data
    second = places[1][0]
    cd1 = cd_at + 46 + len("hello.txt")
    expect("archive.zip", "zip",
           "magic 0 4 hex:504b0304",
           "first_file.compression 8 2 0(stored)",
           "first_file.mod_time.raw 10 2 %d" % time,
           "first_file.mod_time.minute - - 37",
           "first_file.mod_date.year - - 2026",
           "first_file.len_uncompressed 22 4 14",
           'first_file.name 30 9 "hello.txt"',
           "first_file.data 39 14 hex:" + b"Hello, Morva!\n".hex(),
           "records [6]".replace(" [6]", " 53 %d [6]" % (len(data) - 53)),
           "records[0].kind %d 2 1027(local_file)" % (second + 2),
           "records[0].body.compression %d 2 8(deflated)" % (second + 8),
           'records[0].body.name %d 12 "dir/data.bin"' % (second + 30),
           "records[2].kind %d 2 513(central_dir_entry)" % (cd_at + 2),
           'records[2].body.name %d 9 "hello.txt"' % (cd_at + 46),
           "records[2].body.local_header 0 53 {record}",
           'records[2].body.local_header.body.name 30 9 "hello.txt"',
           'records[3].body.name %d 12 "dir/data.bin"' % (cd1 + 46),
           "records[3].body.ofs_local_header %d 4 %d" % (cd1 + 42, second),
           "records[5].kind %d 2 1541(end_of_central_dir)" % (len(data) - 22 - len(comment) + 2),
           "records[5].body.num_entries %d 2 3" % (len(data) - 22 - len(comment) + 10),
           "records[5].body.ofs_central_dir %d 4 %d" % (len(data) - 22 - len(comment) + 16, cd_at),
           'records[5].body.comment %d 5 "three"' % (len(data) - len(comment)))
    # A magic that matches and a header cut short in its name.
    samples["truncated.zip"] = data[:34]
    expect("truncated.zip", "zip",
           "first_file.len_name 26 2 9",
           "! 30 - !error end of stream (in first_file.name)", status=4)


# --- gzip ------------------------------------------------------------------

def make_gzip():
    content = b"Morva reads gzip.\n" * 20
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = c.compress(content) + c.flush()
    header = b"\x1f\x8b\x08" + bytes([0x08]) + struct.pack("<I", 1767225600) + b"\x02\x03"
    data = (header + b"hello.txt\0" + deflated +
            struct.pack("<II", zlib.crc32(content), len(content)))
    samples["text.gz"] = data
    expect("text.gz", "gzip",
           "magic 0 2 hex:1f8b",
           "compression_method 2 1 8(deflate)",
           "flags.reserved 3 3b 0",
           "flags.has_name 3.4 1b true",
           "flags.has_extra 3.5 1b false",
           "flags.is_text 3.7 1b false",
           "mod_time 4 4 1767225600",
           "os 9 1 3(unix)",
           "extra - - null",
           'name 10 10 "hello.txt"',
           "comment - - null",
           "body 20 %d %s" % (len(deflated), hex_value(deflated)),
           "crc32 %d 4 %d" % (len(data) - 8, zlib.crc32(content)),
           "len_uncompressed %d 4 %d" % (len(data) - 4, len(content)))


# --- tar -------------------------------------------------------------------

def make_tar():
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.USTAR_FORMAT) as t:
        def add(name, content=None, kind=tarfile.REGTYPE):
            info = tarfile.TarInfo(name)
            info.mtime = 1767225600
            info.uid = info.gid = 1000
            info.uname = info.gname = "morva"
            info.type = kind
            if content is None:
                info.mode = 0o755
                t.addfile(info)
            else:
                info.mode = 0o644
                info.size = len(content)
                t.addfile(info, io.BytesIO(content))
        add("a.txt", b"tar!\n")
        add("dir/", kind=tarfile.DIRTYPE)
        add("dir/b.bin", bytes(600))
    data = buf.getvalue()
    samples["files.tar"] = data
    expect("files.tar", "tar",
           "entries[0].header 0 512 {header}",
           'entries[0].header.name 0 100 "a.txt"',
           'entries[0].header.mode 100 8 "0000644"',
           'entries[0].header.size 124 12 "00000000005"',
           "entries[0].header.type_flag 156 1 48(regular)",
           'entries[0].header.magic 257 6 "ustar"',
           'entries[0].header.user_name 265 32 "morva"',
           "entries[0].header.len_data - - 5",
           "entries[0].data 512 512 hex:" + (b"tar!\n" + bytes(27)).hex() + "...",
           'entries[1].header.name 1024 100 "dir/"',
           "entries[1].header.type_flag 1180 1 53(directory)",
           "entries[1].data 1536 0 hex:",
           'entries[2].header.name 1536 100 "dir/b.bin"',
           "entries[2].header.len_data - - 600",
           "entries[2].data 2048 1024 hex:" + "00" * 32 + "...",
           "entries[3].is_end - - true",
           "entries [4]".replace(" [4]", " 0 3584 [4]"))


# --- ELF -------------------------------------------------------------------

def make_elf(bits, endian, machine, entry, name):
    e = "<" if endian == 1 else ">"
    w = "Q" if bits == 2 else "I"
    ehsize, phsize, shsize = (64, 56, 64) if bits == 2 else (52, 32, 40)
    text = bytes([0x90] * 16)
    shstrtab = b"\0.text\0.shstrtab\0"
    phoff = ehsize
    text_at = phoff + phsize
    str_at = text_at + len(text)
    shoff = (str_at + len(shstrtab) + 7) // 8 * 8
    ident = b"\x7fELF" + bytes([bits, endian, 1, 3 if bits == 2 else 0, 0]) + bytes(7)
    header = ident + struct.pack(e + "HHI" + w * 3 + "IHHHHHH", 2, machine, 1, entry, phoff, shoff,
                                 0, ehsize, phsize, 1, shsize, 3, 2)
    if bits == 2:
        ph = struct.pack(e + "II" + "Q" * 6, 1, 5, text_at, entry, entry, len(text), len(text), 0x1000)
    else:
        ph = struct.pack(e + "I" * 8, 1, text_at, entry, entry, len(text), len(text), 5, 0x1000)

    def section(name_ofs, kind, flags, addr, ofs, size, align):
        return struct.pack(e + "II" + w * 4 + "II" + w * 2, name_ofs, kind, flags, addr, ofs, size,
                           0, 0, align, 0)
    sh = (section(0, 0, 0, 0, 0, 0, 0) + section(1, 1, 6, entry, text_at, len(text), 16) +
          section(7, 3, 0, 0, str_at, len(shstrtab), 1))
    data = header + ph + text + shstrtab
    data += bytes(shoff - len(data)) + sh
    samples[name] = data
    ws = 8 if bits == 2 else 4
    lines = ["bits 4 1 %d(%s)" % (bits, "b64" if bits == 2 else "b32"),
             "endian 5 1 %d(%s)" % (endian, "le" if endian == 1 else "be"),
             "header.object_type 16 2 2(executable)",
             "header.entry_point 24 %d %d" % (ws, entry),
             "header.ofs_section_headers %d %d %d" % (24 + 2 * ws, ws, shoff),
             "header.num_section_headers %d 2 3" % (ehsize - 4),
             "header.program_headers %d %d [1]" % (phoff, phsize),
             "header.program_headers[0].type %d 4 1(load)" % phoff,
             "header.program_headers[0].len_in_file %d %d 16" % (phoff + (32 if bits == 2 else 16), ws),
             "header.section_headers %d %d [3]" % (shoff, 3 * shsize),
             "header.section_headers[1].type %d 4 1(progbits)" % (shoff + shsize + 4),
             'header.section_headers[1].name %d 6 ".text"' % (str_at + 1),
             'header.section_headers[2].name %d 10 ".shstrtab"' % (str_at + 7),
             "header.section_headers[0].name - - null",
             'header.section_names.entries[1] %d 6 ".text"' % (str_at + 1)]
    if bits == 2:
        lines.append("header.program_headers[0].flags64 %d 4 5" % (phoff + 4))
        lines.append("header.program_headers[0].flags32 - - null")
    else:
        lines.append("header.program_headers[0].flags32 %d 4 5" % (phoff + 24))
    expect(name, "elf", *lines)
    return data


def make_elves():
    make_elf(2, 1, 62, 0x401000, "amd64.elf")
    data = make_elf(1, 2, 8, 0x80001234, "mips_be.elf")
    # A magic that matches and a header cut short.
    samples["truncated.elf"] = data[:26]
    expect("truncated.elf", "elf",
           "header.machine 18 2 8(mips)",
           "! 24 - !error end of stream (in header.entry_point)", status=4)


# --- PE --------------------------------------------------------------------

def make_pe():
    pe_at = 0x80
    mz = b"MZ" + struct.pack("<13H", 0x90, 3, 0, 4, 0, 0xffff, 0, 0xb8, 0, 0, 0, 0x40, 0)
    mz += bytes(8) + struct.pack("<HH", 0, 0) + bytes(20) + struct.pack("<I", pe_at)
    mz += bytes(pe_at - len(mz))
    num_dirs = 16
    opt = struct.pack("<HBBIIIII", 0x20b, 14, 0, 0x200, 0x200, 0, 0x1010, 0x1000)
    opt += struct.pack("<QIIHHHHHHIIIIHHQQQQII", 0x140000000, 0x1000, 0x200, 6, 0, 0, 0, 6, 0, 0,
                       0x3000, 0x400, 0, 3, 0x8160, 0x100000, 0x1000, 0x100000, 0x1000, 0,
                       num_dirs)
    opt += bytes(8 * num_dirs)
    coff = struct.pack("<HHIIIHH", 0x8664, 2, 1767225600, 0, 0, len(opt), 0x22)

    def section(name, vsize, vaddr, raw_size, raw_at, flags):
        return struct.pack("<8sIIIIIIHHI", name, vsize, vaddr, raw_size, raw_at, 0, 0, 0, 0, flags)
    sections = (section(b".text", 0x10, 0x1000, 0x200, 0x200, 0x60000020) +
                section(b".data", 0x8, 0x2000, 0x200, 0x400, 0xc0000040))
    head = mz + b"PE\0\0" + coff + opt + sections
    data = head + bytes(0x200 - len(head)) + bytes([0xc3] + [0xcc] * 0x1ff) + b"Morva!\0\0" + bytes(0x1f8)
    samples["two_sections.exe"] = data
    opt_at = pe_at + 24
    sec_at = opt_at + len(opt)
    expect("two_sections.exe", "pe",
           "magic 0 2 hex:4d5a",
           "ofs_pe 60 4 128",
           "pe %d %d {pe_header}" % (pe_at, sec_at + 80 - pe_at),
           "pe.coff.machine %d 2 34404(amd64)" % (pe_at + 4),
           "pe.coff.num_sections %d 2 2" % (pe_at + 6),
           "pe.optional_header %d %d {optional_header}" % (opt_at, len(opt)),
           "pe.optional_header.format %d 2 523(pe32_plus)" % opt_at,
           "pe.optional_header.entry_point %d 4 4112" % (opt_at + 16),
           "pe.optional_header.base_of_data - - null",
           "pe.optional_header.image_base %d 8 5368709120" % (opt_at + 24),
           "pe.optional_header.subsystem %d 2 3(windows_cui)" % (opt_at + 68),
           "pe.optional_header.data_directories %d 128 [16]" % (opt_at + 112),
           'pe.sections[0].name %d 8 ".text"' % sec_at,
           'pe.sections[1].name %d 8 ".data"' % (sec_at + 40),
           "pe.sections[1].ofs_raw_data %d 4 1024" % (sec_at + 40 + 20),
           "pe.sections[1].body 1024 512 hex:4d6f72766121" + "00" * 26 + "...")
    samples["bad_signature.exe"] = data[:pe_at] + b"PX\0\0" + data[pe_at + 4:]
    expect("bad_signature.exe", "pe",
           "ofs_pe 60 4 128",
           "! 128 - !error not valid (in pe.signature)", status=4)


# --- MBR -------------------------------------------------------------------

def chs(c, h, s):
    return bytes([h, ((c >> 2) & 0xc0) | s, c & 0xff])


def mbr_entry(status, first, kind, last, lba, count):
    return bytes([status]) + first + bytes([kind]) + last + struct.pack("<II", lba, count)


def make_mbr():
    parts = (mbr_entry(0x80, chs(0, 32, 33), 0x83, chs(0x2ff, 254, 63), 2048, 409600) +
             mbr_entry(0, chs(0x3ff, 254, 63), 0x07, chs(0x3ff, 254, 63), 411648, 1000000) +
             bytes(32))
    data = bytes([0xfa, 0xeb, 0xfe]) + bytes(443) + parts + b"\x55\xaa"
    samples["disk.mbr"] = data
    expect("disk.mbr", "mbr",
           "boot_code 0 446 hex:faebfe" + "00" * 29 + "...",
           "partitions 446 64 [4]",
           "partitions[0].status 446 1 128(active)",
           "partitions[0].first_chs.head 447 1 32",
           "partitions[0].first_chs.cylinder_high 448 2b 0",
           "partitions[0].first_chs.sector 448.2 6b 33",
           "partitions[0].type 450 1 131(linux)",
           "partitions[0].last_chs.cylinder_high 452 2b 2",
           "partitions[0].last_chs.cylinder - - 767",
           "partitions[0].first_lba 454 4 2048",
           "partitions[0].num_sectors 458 4 409600",
           "partitions[1].type 466 1 7(ntfs_exfat)",
           "partitions[1].last_chs.cylinder - - 1023",
           "partitions[2].type 482 1 0(empty)",
           "signature 510 2 hex:55aa")


# --- GPT -------------------------------------------------------------------

def guid_bytes(a, b, c, d):
    return struct.pack("<IHH", a, b, c) + d


def make_gpt():
    sectors = 128
    entry_len, num_entries = 128, 128
    efi = guid_bytes(0xC12A7328, 0xF81F, 0x11D2, bytes.fromhex("BA4B00A0C93EC93B"))
    linux = guid_bytes(0x0FC63DAF, 0x8483, 0x4772, bytes.fromhex("8E793D69D8477DE4"))
    disk = guid_bytes(0x12345678, 0x9abc, 0xdef0, bytes.fromhex("0102030405060708"))
    entries = bytearray(entry_len * num_entries)

    def put(i, kind, unique, first, last, name):
        e = kind + unique + struct.pack("<QQQ", first, last, 0) + name.encode("utf-16-le").ljust(72, b"\0")
        entries[i * entry_len:(i + 1) * entry_len] = e
    put(0, efi, guid_bytes(1, 2, 3, bytes(8)), 34, 63, "EFI")
    put(1, linux, guid_bytes(4, 5, 6, bytes(8)), 64, 93, "root")
    entries_crc = zlib.crc32(bytes(entries))

    def header(current, backup, entries_lba):
        h = struct.pack("<8sIIIIQQQQ16sQIII", b"EFI PART", 0x10000, 92, 0, 0, current, backup, 34,
                        sectors - 34, disk, entries_lba, num_entries, entry_len, entries_crc)
        h = h[:16] + struct.pack("<I", zlib.crc32(h)) + h[20:]
        return h + bytes(512 - len(h))
    mbr = bytes(446) + mbr_entry(0, chs(0, 0, 2), 0xee, chs(0x3ff, 255, 63), 1, sectors - 1) + bytes(48)
    mbr += b"\x55\xaa"
    data = (mbr + header(1, sectors - 1, 2) + bytes(entries) +
            bytes((sectors - 67) * 512) + bytes(entries) + header(sectors - 1, 1, sectors - 33))
    assert len(data) == sectors * 512
    samples["disk.gpt"] = data
    name0 = '"EFI' + "\\u0000" * 33 + '"'
    expect("disk.gpt", "gpt",
           "protective_mbr.partitions[0] 446 16 hex:00000200eeffffff01000000" + "7f000000",
           "protective_mbr.signature 510 2 hex:55aa",
           "header.signature 512 8 hex:4546492050415254",
           "header.len_header 524 4 92",
           "header.backup_lba 544 8 127",
           "header.last_usable_lba 560 8 94",
           "header.disk_guid.data1 568 4 305419896",
           "header.entries_lba 584 8 2",
           "header.num_entries 592 4 128",
           "header.entries_crc32 600 4 %d" % entries_crc,
           "partitions 1024 16384 [128]",
           "partitions[0].type_guid.data1 1024 4 %d" % 0xC12A7328,
           "partitions[0].first_lba 1056 8 34",
           "partitions[0].name 1080 72 " + name0,
           "partitions[0].is_used - - true",
           "partitions[1].last_lba %d 8 93" % (1024 + 128 + 40),
           "partitions[2].is_used - - false",
           "backup_header %d 512 {header}" % ((sectors - 1) * 512),
           "backup_header.current_lba %d 8 127" % ((sectors - 1) * 512 + 24))


# --- SQLite ----------------------------------------------------------------

def make_sqlite():
    header = b"SQLite format 3\0" + struct.pack(">HBBBBBBIIIIIIIIIIII", 4096, 1, 1, 0, 64, 32, 32, 7, 2, 0, 0,
                                                 3, 4, 0, 2, 1, 0, 0, 0x4d4f5256)
    header += bytes(20) + struct.pack(">II", 7, 3045000)
    assert len(header) == 100
    page1 = header + bytes([0x0d]) + struct.pack(">HHHB", 0, 0, 4096, 0)
    data = page1 + bytes(4096 - len(page1)) + bytes([0x0d]) + bytes(4095)
    samples["header.sqlite"] = data
    expect("header.sqlite", "sqlite",
           "magic 0 16 hex:53514c69746520666f726d6174203300",
           "page_size_raw 16 2 4096",
           "write_version 18 1 1(legacy)",
           "max_payload_fraction 21 1 64",
           "file_change_counter 24 4 7",
           "num_pages 28 4 2",
           "text_encoding 56 4 1(utf8)",
           "application_id 68 4 %d" % 0x4d4f5256,
           "sqlite_version 96 4 3045000",
           "first_page.page_type 100 1 13(leaf_table)",
           "first_page.ofs_cell_content 105 2 4096",
           "first_page.right_most_pointer - - null",
           "page_size - - 4096")
    bad = bytearray(data)
    bad[21] = 65
    samples["bad_fraction.sqlite"] = bytes(bad)
    expect("bad_fraction.sqlite", "sqlite",
           "len_reserved_space 20 1 0",
           "! 21 - !error not valid (in max_payload_fraction)", status=4)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_samples.py DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for make in (make_png, make_gif, make_bmp, make_wav, make_zip, make_gzip, make_tar, make_elves,
                 make_pe, make_mbr, make_gpt, make_sqlite):
        make()
    rule_samples.make(samples, expect, hex_value)
    for name, data in samples.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "expected.tsv"), "w") as f:
        for name, template, line in expected:
            f.write("%s\t%s\t%s\n" % (name, template, line))


if __name__ == "__main__":
    main()
