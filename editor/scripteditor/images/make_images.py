# Draws the 16-pixel pictures of the completion lists: element types, attributes, element names,
# properties and functions. Run from this folder: python3 make_images.py
import math, struct, zlib

def png(path, pixel, size=16):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def shape(inside, colour):
    def pixel(x, y):
        return colour + (255,) if inside(x - 7.5, y - 7.5) else (0, 0, 0, 0)
    return pixel

png('element.png', shape(lambda x, y: abs(x) < 6.5 and abs(y) < 6.5, (0, 0, 255)))
png('attribute.png', shape(lambda x, y: abs(x) + abs(y) < 7.5, (0, 128, 0)))
png('instance.png', shape(lambda x, y: math.hypot(x, y) < 6.5, (255, 0, 0)))
png('property.png', shape(lambda x, y: abs(x) < 4.5 and abs(y) < 4.5, (89, 89, 89)))
png('function.png', shape(lambda x, y: abs(x) < 6.5 and abs(y) < 6.5 and not (abs(x) < 3.5 and abs(y) < 3.5),
                          (128, 0, 128)))
