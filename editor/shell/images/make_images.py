# Draws the 16-pixel icons of the shell's panels: the message kinds, the panels' tabs and the copy
# command. Run from this folder: python3 make_images.py
import math, struct, zlib

def png(path, pixel, size=16):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel(x + 0.5, y + 0.5))
    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)

def near_segment(x, y, x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width

def disc(colour, mark):
    def pixel(x, y):
        if math.hypot(x - 8, y - 8) > 7.5:
            return CLEAR
        return WHITE if mark(x, y) else colour
    return pixel

error = disc((200, 40, 40, 255), lambda x, y: near_segment(x, y, 5, 5, 11, 11, 1.1)
             or near_segment(x, y, 11, 5, 5, 11, 1.1))
message = disc((40, 100, 200, 255), lambda x, y: math.hypot(x - 8, y - 4.5) <= 1.2
               or near_segment(x, y, 8, 7, 8, 12, 1.0))

def warning(x, y):
    # A triangle pointing up with an exclamation mark.
    if y < 1.5 or y > 14.5 or abs(x - 8) > (y - 1.5) * 0.55:
        return CLEAR
    if near_segment(x, y, 8, 5, 8, 9.5, 0.9) or math.hypot(x - 8, y - 12) <= 1.0:
        return (0, 0, 0, 255)
    return (240, 190, 20, 255)

def grid(x, y):
    # A small table: a dark frame, a blue header row and cell lines.
    if x < 1 or x > 15 or y < 2 or y > 14:
        return CLEAR
    if x < 2 or x > 14 or y < 3 or y > 13:
        return (60, 60, 60, 255)
    if y < 6:
        return (90, 140, 210, 255)
    if int(y) % 3 == 0 or int(x) in (6, 10):
        return (150, 150, 150, 255)
    return WHITE

def errorlist(x, y):
    # Lines of a list, the first marked by a red dot.
    if math.hypot(x - 3.5, y - 4) <= 2.2:
        return (200, 40, 40, 255)
    if 7 <= x <= 15 and int(y) in (3, 4, 8, 9, 13, 14):
        return (60, 60, 60, 255)
    if math.hypot(x - 3.5, y - 8.5) <= 1.5 or math.hypot(x - 3.5, y - 13.5) <= 1.5:
        return (120, 120, 120, 255)
    return CLEAR

def outputtext(x, y):
    # A page with lines of text.
    if x < 2 or x > 14 or y < 1 or y > 15:
        return CLEAR
    if x < 3 or x > 13 or y < 2 or y > 14:
        return (80, 80, 80, 255)
    if int(y) in (4, 7, 10) and x < 12 or int(y) == 13 and x < 9:
        return (40, 40, 40, 255)
    return WHITE

def find(x, y):
    # A magnifying glass.
    d = math.hypot(x - 6.5, y - 6.5)
    if d <= 3.5:
        return (190, 220, 250, 255)
    if d <= 5.2:
        return (50, 50, 50, 255)
    if near_segment(x, y, 10, 10, 14.5, 14.5, 1.5):
        return (90, 60, 30, 255)
    return CLEAR

def copy(x, y):
    # Two overlapping pages.
    def page(left, top):
        if left <= x <= left + 8 and top <= y <= top + 10:
            edge = x < left + 1 or x > left + 7 or y < top + 1 or y > top + 9
            return (70, 70, 70, 255) if edge else WHITE
        return None
    return page(6, 5) or page(2, 1) or CLEAR

for name, pixel in [('error.png', error), ('warning.png', warning), ('message.png', message),
                    ('data.png', grid), ('errorlist.png', errorlist), ('outputtext.png', outputtext),
                    ('find.png', find), ('copy.png', copy)]:
    png(name, pixel)
