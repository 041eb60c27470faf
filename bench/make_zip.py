import struct, zlib, sys
# A stored ZIP of N entries, by hand: no ZIP64 records (which the template
# does not know), the end record's counts capped at 65535.
out, n = sys.argv[1], int(sys.argv[2])
locals_, central = [], []
off = 0
with open(out, 'wb') as f:
    for i in range(n):
        name = ('d%03d/f%06d.txt' % (i % 1000, i)).encode()
        data = (('entry %d\n' % i) * (1 + i % 5)).encode()
        crc = zlib.crc32(data)
        head = struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 20, 0, 0, 0x8d40, 0x5e24, crc, len(data), len(data), len(name), 0)
        f.write(head + name + data)
        central.append(struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 20, 20, 0, 0, 0x8d40, 0x5e24, crc, len(data), len(data), len(name), 0, 0, 0, 0, 0, off) + name)
        off += len(head) + len(name) + len(data)
    cd = b''.join(central)
    f.write(cd)
    k = min(n, 0xffff)
    f.write(struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, k, k, len(cd), off, 0))
