# Draws the main window's action icons (32 x 32) and the About box's logo as PNG files in this
# folder. Each icon is a list of simple shapes, drawn with 4 x 4 supersampling.
import math, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))

def write_png(path, w, h, pixels):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixels[y * w + x])
    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)

# Shapes: each is (test(x, y) -> bool, colour).
def rect(x0, y0, x1, y1, c):
    return (lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, c)

def circle(cx, cy, r, c):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)

def ring(cx, cy, r0, r1, c):
    return (lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, c)

def line(x0, y0, x1, y1, w, c):
    def test(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2.0) ** 2
    return (test, c)

def polygon(points, c):
    def test(x, y):
        inside = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / float(yb - ya) + xa:
                inside = not inside
        return inside
    return (test, c)

def render(size, shapes, scale=1.0):
    pixels = []
    n = 4
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / scale
                    y = (py + (sy + 0.5) / n) / scale
                    colour = None
                    for test, c in shapes:
                        if test(x, y):
                            colour = c
                    if colour is not None:
                        a = colour[3] if len(colour) > 3 else 255
                        for i in range(3):
                            acc[i] += colour[i] * a
                        acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] > 0:
                pixels.append((int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(alpha)))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels

DARK = (60, 60, 60)
PAPER = (255, 255, 255)
BLUE = (40, 100, 180)
GREEN = (40, 150, 60)
YELLOW = (235, 190, 60)
ORANGE = (230, 130, 40)
RED = (200, 50, 50)

def page(x0, y0, x1, y1):
    return [rect(x0, y0, x1, y1, DARK), rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, PAPER)]

def text_lines(x0, x1, ys):
    return [rect(x0, y, x1, y + 1, (150, 150, 150)) for y in ys]

def play(x0, y0, x1, y1, c):
    return [polygon([(x0, y0), (x1, (y0 + y1) / 2.0), (x0, y1)], DARK),
            polygon([(x0 + 1.5, y0 + 2.5), (x1 - 2.5, (y0 + y1) / 2.0), (x0 + 1.5, y1 - 2.5)], c)]

ICONS = {
    'new': page(6, 3, 26, 29) + [polygon([(19, 3), (26, 10), (19, 10)], (200, 200, 200))],
    'open': [polygon([(3, 9), (12, 9), (14, 12), (28, 12), (28, 27), (3, 27)], DARK),
             polygon([(4, 10), (11.5, 10), (13.5, 13), (27, 13), (27, 26), (4, 26)], YELLOW),
             polygon([(7, 16), (30, 16), (27, 27), (3, 27)], (250, 215, 110))],
    'save': [rect(4, 4, 28, 28, DARK), rect(5, 5, 27, 27, BLUE), rect(9, 5, 23, 13, PAPER),
             rect(19, 6, 21, 12, DARK), rect(8, 18, 24, 27, (220, 220, 220))],
    'cut': [ring(10, 24, 2.5, 4.5, RED), ring(22, 24, 2.5, 4.5, RED),
            line(12, 20, 22, 4, 2.5, DARK), line(20, 20, 10, 4, 2.5, DARK)],
    '_copy': page(4, 3, 20, 23) + text_lines(7, 17, [8, 12, 16]) + page(12, 9, 28, 29) + text_lines(15, 25, [14, 18, 22]),
    'paste': [rect(5, 5, 25, 29, (140, 95, 50)), rect(11, 3, 19, 8, DARK)] + page(12, 11, 28, 30) + text_lines(15, 25, [16, 20, 24]),
    '_find': [ring(13, 13, 6.5, 9.5, DARK), circle(13, 13, 6.5, (200, 225, 250)), line(20, 20, 28, 28, 4, DARK)],
    'font': [line(8, 27, 16, 4, 3, DARK), line(24, 27, 16, 4, 3, DARK), line(11, 19, 21, 19, 2.5, DARK)],
    'color': [circle(16, 16, 13, DARK), circle(16, 16, 12, (240, 230, 210)),
              circle(10, 12, 3.5, RED), circle(17, 8, 3.5, GREEN), circle(23, 13, 3.5, BLUE),
              circle(14, 22, 3.5, YELLOW)],
    'compile': page(5, 3, 23, 29) + text_lines(8, 20, [8, 12, 16]) + [line(14, 21, 19, 27, 3.5, GREEN), line(19, 27, 29, 13, 3.5, GREEN)],
    'run': play(7, 4, 28, 28, GREEN),
    'runmonkey': play(7, 4, 28, 28, ORANGE) + [circle(10, 24, 5, DARK), circle(10, 24, 4, (150, 100, 60))],
    'runelement': play(7, 4, 28, 28, BLUE) + [rect(3, 19, 13, 29, DARK), rect(4, 20, 12, 28, YELLOW)],
    'sort': [line(9, 5, 9, 26, 2.5, DARK), polygon([(4, 21), (14, 21), (9, 28)], DARK),
             rect(16, 6, 28, 8, BLUE), rect(16, 12, 25, 14, BLUE), rect(16, 18, 22, 20, BLUE), rect(16, 24, 19, 26, BLUE)],
    'filter': [polygon([(3, 5), (29, 5), (19, 17), (19, 28), (13, 24), (13, 17)], DARK),
               polygon([(5.5, 6.5), (26.5, 6.5), (17.5, 16.5), (17.5, 25.5), (14.5, 23.5), (14.5, 16.5)], (120, 170, 230))],
    'help': [circle(16, 16, 13, DARK), circle(16, 16, 12, BLUE), rect(14.5, 14, 17.5, 24, PAPER), circle(16, 9.5, 2, PAPER)],
    'contexthelp': [polygon([(3, 3), (3, 22), (8, 17), (12, 26), (15, 25), (11, 16), (18, 16)], DARK),
                    polygon([(4.5, 6), (4.5, 19), (8.5, 15), (12.5, 23.5), (13, 23.3), (9.3, 14.8), (15, 14.8)], PAPER),
                    circle(23, 23, 8, DARK), circle(23, 23, 7, YELLOW), rect(21.8, 21.5, 24.2, 28, DARK), circle(23, 18.5, 1.5, DARK)],
}

def logo():
    # The program's target mark beside a bar, 96 x 96.
    shapes = [circle(48, 48, 46, (28, 84, 150)), circle(48, 48, 33, PAPER), circle(48, 48, 14, (28, 84, 150))]
    return render(96, shapes)

if __name__ == '__main__':
    for name, shapes in ICONS.items():
        if name.startswith('_'):
            continue  # drawn with the panels' icons (images/make_images.py)
        write_png(os.path.join(HERE, name + '.png'), 32, 32, render(32, shapes))
    write_png(os.path.join(HERE, 'aboutLogo.png'), 96, 96, logo())
