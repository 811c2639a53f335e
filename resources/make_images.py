# Draws the program's icon (a ring with a dot, the "target" of a trial) and the splash picture.
import struct, zlib, math, sys

def png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def cover(d, edge):
    # Antialiased coverage of a distance d inside an edge.
    return max(0.0, min(1.0, edge - d + 0.5))

def icon(size):
    c = (size - 1) / 2.0
    r = size / 2.0
    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        outer = cover(d, r * 0.96)
        ring = cover(d, r * 0.96) * (1 - cover(d, r * 0.70))
        dot = cover(d, r * 0.30)
        a = outer
        if a <= 0:
            return (0, 0, 0, 0)
        if ring > 0.5 or dot > 0.5:
            return (28, 84, 150, int(255 * a))
        return (255, 255, 255, int(255 * a))
    return pixel

for size, name in [(64, 'arvella.png'), (16, 'arvella_16.png'), (24, 'arvella_24.png'), (32, 'arvella_32.png'),
                   (48, 'arvella_48.png'), (128, 'arvella_128.png'), (512, 'arvella_512.png')]:
    png('images/' + name, size, size, icon(size))

def splash(x, y):
    t = y / 299.0
    base = (int(28 + 40 * t), int(84 + 50 * t), int(150 + 60 * t), 255)
    d = math.hypot(x - 225, y - 130)
    if 52 <= d <= 70 or d <= 22:
        return (255, 255, 255, 255)
    if 200 <= y <= 206 and 150 <= x <= 300:
        return (255, 255, 255, 255)
    return base
png('images/SplashScreen.png', 450, 300, splash)
