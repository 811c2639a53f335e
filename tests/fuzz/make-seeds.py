#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/seed-*) from the test
fixtures, the examples and small hand-made inputs of each format. Inputs a fuzzer run added (the
regression inputs of mended faults, merged inputs) have other names and are left alone. Run it
again when the fixtures change, then keep only the seeds that add coverage, so that the replay in
the test suite stays short: merge the target's seeds into an empty folder with the libFuzzer
build (fuzz_TARGET -merge=1 EMPTY tests/fuzz/corpus/TARGET) and delete the seeds whose SHA-1 is
not a file name there (the attribute and expression seeds were thinned so)."""

import gzip
import hashlib
import io
import pathlib
import re
import struct
import zipfile
import zlib

root = pathlib.Path(__file__).resolve().parents[2]
corpus = root / "tests/fuzz/corpus"


def write(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    # File names keep the attribute's name short: "aspectratio" becomes "ratio".
    (folder / ("seed-" + name.replace("aspectratio", "ratio"))).write_bytes(data)


def clear_seeds():
    for path in corpus.glob("*/seed-*"):
        path.unlink()


clear_seeds()
scripts = sorted(root.glob("tests/**/*.arx")) + sorted(root.glob("examples/**/*.arx"))
for path in scripts:
    write("script", path.stem + ".arx", path.read_bytes())

# Attribute values as the attribute target takes them: "type/attribute = value", from the script
# that declares every type with every attribute.
every = (root / "tests/engine/script/data/every_attribute.arx").read_text()
tag = None
attributes = {}
expressions = set()
for line in every.splitlines():
    opened = re.match(r"<([a-z]+)[ >]", line)
    if opened:
        tag = opened.group(1)
        continue
    command = re.match(r"/([a-z0-9]+) = (.*)", line)
    if tag and command:
        attribute, value = command.groups()
        attributes.setdefault(attribute, tag)
        write("attribute", "%s-%s" % (tag, attribute), "%s/%s = %s" % (tag, attribute, value))
        if re.search(r"[.(+*<>]", value):
            expressions.add(value)

# The hand-made values of the attribute parsers' families.
for text in [
    'block/trials = [1-4 = noreplace(easy, hard); 5 = final]', 'block/trials = [1 = random(a, b)]',
    'block/trials = [1-10 = list.trials]', 'block/trials = [5-3 = a]', 'block/trials = [1 = a = b]',
    'text/fontstyle = ("Verdana", 5%, true)', 'text/fontstyle = ("Arial", 12pt, false, false, false, false, 9)',
    'defaults/font = ("Arial", 16, 700, 0, 0)', 'text/erase = true(black)', 'text/position = (50%, 40%)',
    'trial/validresponse = ("a", " ", 57, lbuttondown)', 'trial/stimulusframes = [1 = a, b; 10 = c]',
    'trial/ontrialbegin = [values.score += 1; text.t.textcolor = red]', 'item/1 = "<%values.score%>"',
    'list/items = (1, 2, 3) /selectionmode = random', 'counter/select = noreplace(1, 2)',
    'trial/inputmask = "00000011"', 'data/columns = (date, time, subject, trialnum, response, latency)',
]:
    write("attribute", "hand-" + hashlib.sha1(text.encode()).hexdigest()[:10], text)

for text in sorted(expressions) + [
    "1 + 2 * 3", "(1 + 2) * 3", "values.score * 2 + 1", "concat(values.word, \"!\")", "if (values.score > 2) 1 else 0",
    "if (1 < 2 < 3) {values.score = 5; values.word = \"b\"} else if (false) 2 else 3",
    "values.score += 1", "-(-(-1))", "!true || false && 1 != 2", "10 / 0", "10 % 3", "2147483647 + 1",
    "9223372036854775807 + 1", "1e308 * 10", "round(2.5)", "mod(7, 3)", "substring(\"abcdef\", 1, 3)",
    "repeatstring(\"ab\", 3)", "list.numbers.nextvalue", "counter.picker.selectedvalue", "text.greeting.currentitem",
    "trial.ask.latency", "script.subjectid", "noreplace(1, 2, 3)", "rand(1, 10)", "format(\"%05.2f\", 3.14159)",
    "tolower(\"ABC\")", "evaluate(\"1+1\")", "50% + 10px", "2cm * 3", "display.width / 2", "M_PI", "#ff0000",
    "<%values.word%> and <%values.score + 1%>", "\"quoted \\\" text\"", "expressions.label",
]:
    write("expression", hashlib.sha1(text.encode()).hexdigest()[:12], text)

# Include sets: the script first, then a.arx, sub/b.arx, sub/deeper/c.arx, d.txt, sub/e.inc.
sep = "\n====\n"
for name, parts in {
    "chain": ['<include>\n/file = "a.arx"\n</include>\n<text t>\n/items = ("x")\n</text>',
              '<include>\n/file = "sub/b.arx"\n</include>\n<values>\n/v = 1\n</values>',
              '<include>\n/file = "deeper/c.arx"\n</include>\n<item i>\n/1 = "a"\n</item>',
              '<list l>\n/items = (1, 2)\n</list>'],
    "cycle": ['<include>\n/file = "a.arx"\n/file = "main.arx"\n</include>',
              '<include>\n/file = "./main.arx"\n/file = "sub/../a.arx"\n</include>'],
    "precondition": ['<include>\n/precondition = (script.subjectid, "1")\n/file = "sub/e.inc"\n</include>',
                     "", "", "", "", '<text e>\n/items = ("e")\n</text>'],
    "missing": ['<include>\n/file = "nothere.arx"\n/file = "http://example.org/x.arx"\n/file = "c:/a.arx"\n</include>'],
    "textfile": ['<include>\n/file = "d.txt"\n</include>', "", "", "", "<trial t>\n/validresponse = (\" \")\n</trial>"],
}.items():
    write("include", name, sep.join(parts))

# Zip packages.
def zip_bytes(entries, method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as archive:
        for entry in entries:
            if isinstance(entry, zipfile.ZipInfo):
                archive.writestr(entry, b"target")
            else:
                archive.writestr(entry[0], entry[1])
    return buffer.getvalue()

hello = (root / "examples/hello.arx").read_bytes()
write("zip", "package", zip_bytes([("package.arx", hello), ("media/a.txt", b"abc"), ("media/", b"")]))
write("zip", "stored", zip_bytes([("x.arx", hello)], zipfile.ZIP_STORED))
write("zip", "traversal", zip_bytes([("../evil.arx", b"x"), ("/abs.arx", b"y"), ("c:drive.arx", b"z"),
                                     ("a\\..\\..\\b.arx", b"w")]))
link = zipfile.ZipInfo("link")
link.external_attr = (0o120777 << 16)
write("zip", "symlink", zip_bytes([link, ("link/escape.arx", b"x")]))
write("zip", "empty", zip_bytes([]))
write("zip", "large", zip_bytes([("zeros.bin", b"\0" * 100000), ("more.bin", b"\0" * 100000)]))
write("zip", "truncated", zip_bytes([("x.arx", hello)])[:-30])

# Gzip and zlib streams; the first byte of each input chooses the small limit.
text = hello * 4
write("gzip", "member", b"\x10" + gzip.compress(text))
write("gzip", "members", b"\x40" + gzip.compress(text) + gzip.compress(b"second"))
write("gzip", "zlib", b"\x40" + zlib.compress(text))
write("gzip", "raw", b"\x01" + text)
write("gzip", "cut", b"\x40" + gzip.compress(text)[:-6])
write("gzip", "bomb", b"\x00" + gzip.compress(b"\0" * 200000))

# Encrypted documents: RC4 under the first 5 bytes of the password's MD5 hash padded to 16.
def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)

def encrypt(document, password):
    key = hashlib.md5(password).digest()[:5] + b"\0" * 11
    return rc4(key, document + b"\0")

write("encrypted", "secret", encrypt(hello, b"secret"))
write("encrypted", "latin1", encrypt("<text g>\n/items = (\"gr\u00fcn\")\n</text>".encode("latin-1"), "gr\u00fcn".encode("latin-1")))
write("encrypted", "utf8", encrypt("<text g>\n/items = (\"gr\u00fcn\")\n</text>".encode("utf-8"), "gr\u00fcn".encode("utf-8")))
write("encrypted", "empty", b"")
write("encrypted", "zero", encrypt(b"", b"secret"))

# Paths and URLs.
for index, text in enumerate([
    "c:\\exp\\pics\\a.png", "./c:.", "a/../c:x", "\\\\server\\share\\exp\\a.txt", "//server/share/../x",
    "/home/u/exp/../a.png", "pics/./a.png", "../../a", "c:../a", "http://example.org/exp/a%20b.png?x=1#f",
    "https://ARVELLA.org/Download/A.arx", "ftp://user@example.org/a.arx", "mailto:someone@example.org",
    "./mailto:x", "/\\server", "file:///etc/passwd", "http://[::1]:80/a", "c:", ".", "..", "/", "//", "a:b:c",
    "\u00e4\u00f6\u00fc/\u6f22\u5b57.png", "http://example.org/%2e%2e/%2F", "pics\\..\\..\\..\\x",
]):
    write("path", "%02d" % index, text)

# Text encodings.
sample = "Gr\u00fc\u00dfe, \u00e9t\u00e9 \u20ac"
write("encoding", "utf8", sample.encode("utf-8"))
write("encoding", "utf8bom", b"\xef\xbb\xbf" + sample.encode("utf-8"))
write("encoding", "utf16le", b"\xff\xfe" + sample.encode("utf-16-le"))
write("encoding", "utf16be", b"\xfe\xff" + sample.encode("utf-16-be"))
write("encoding", "cp1252", sample.encode("cp1252"))
write("encoding", "cp1251", "\u041f\u0440\u0438\u0432\u0435\u0442".encode("cp1251"))
write("encoding", "shiftjis", "\u65e5\u672c\u8a9e".encode("shift_jis"))
write("encoding", "gb18030", "\u4e2d\u6587".encode("gb18030"))
write("encoding", "broken", b"\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x90\x28\xbc")
write("encoding", "script", hello)

# Frame logs.
write("framelog", "run", "start\t1\t10000000\tsimulated\n"
      "frame\t1\t0\t100\t166666\t1\t1\t0\t0123456789abcdef\n"
      "input\t1\t200000\t1\n"
      "frame\t2\t1\t200100\t333333\t1\t0\t1\t0000000000000000\n"
      "stop\t2\t1\n")
write("framelog", "unknown", "start\t1\t10000000\tOpenGL\nframe\t1\t-1\t5\t5\t-1\t0\t0\t0\nstart\t1\t1\tsimulated\n")
write("framelog", "bad", "frame\t1\t2\n")

# WAV files: PCM of the formats the tests write, the other formats' blocks, and damaged ones.
def wave(tag, channels, rate, bits, samples, extra=None, riff_size=None, data_size=None, before=b"", after=b""):
    align = channels * bits // 8
    block = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if extra is not None:
        block += struct.pack("<H", len(extra)) + extra
    fmt = b"fmt " + struct.pack("<I", len(block)) + block + (b"\0" if len(block) & 1 else b"")
    size = len(samples) if data_size is None else data_size
    data = b"data" + struct.pack("<I", size) + samples + (b"\0" if len(samples) & 1 else b"")
    body = b"WAVE" + before + fmt + data + after
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


ramp = bytes(range(256)) * 2
for channels in (1, 2):
    for bits in (8, 16):
        write("wav", "pcm-%dch-%dbit" % (channels, bits), wave(1, channels, 22050, bits, ramp[:channels * bits // 8 * 40]))
write("wav", "pcm-odd", wave(1, 1, 20050, 8, ramp[:101]))
write("wav", "pcm-empty", wave(1, 1, 44100, 16, b""))
write("wav", "float", wave(3, 1, 48000, 32, ramp[:64], extra=b""))
write("wav", "extensible", wave(0xFFFE, 2, 48000, 16, ramp[:64], extra=bytes(22)))
write("wav", "junk-first", wave(1, 1, 8000, 8, ramp[:16], before=b"LIST\x05\0\0\0abcde\0"))
write("wav", "riff-short", wave(1, 1, 8000, 8, ramp[:16], riff_size=20))
write("wav", "data-huge", wave(1, 1, 8000, 8, ramp[:16], data_size=0xFFFFFFF0))
write("wav", "extra-huge", wave(3, 1, 8000, 32, ramp[:16], extra=b"\0\0") [:40])
write("wav", "truncated", wave(1, 2, 44100, 16, ramp[:400])[:300])
write("wav", "no-data", b"RIFF\x1c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0")
write("wav", "chunk-huge", b"RIFF\xff\xff\xff\xffWAVEJUNK\xff\xff\xff\x7f" + ramp[:32])

# What an XID device sends: answers to the engine's commands, each a length byte and its bytes.
def answers(*parts):
    return b"".join(bytes([len(p)]) + p for p in parts)


events = b"k\x12\x10\x02\0\0" + b"k\x02\x34\x02\0\0"
write("xid", "pad", answers(b"_xid0", b"2", b"", b"", events))
write("xid", "pad-mode1", answers(b"_xid1", b"", b"2", b"", b"", events))
write("xid", "tracker", answers(b"_xid0", b"S", b"", b"", b"k\x31\x01\0\0\0"))
write("xid", "nul-first", answers(b"\0_xid0", b"0", b"", b"", events))
write("xid", "noise", answers(b"_xid0", b"1", b"x", b"", b"\x55k\x12\x01\0\0\0zk\x10"))
write("xid", "silent", answers(b""))
write("xid", "not-xid", answers(b"hello", b"2"))
write("xid", "no-product", answers(b"_xid0", b""))

# A TCP client's message: the first byte chooses where it is cut in two, the rest is the message.
write("tcp", "ascii", b"\x80left")
write("tcp", "utf8", b"\x40gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\x98\x80")
write("tcp", "latin1", b"\x80gr\xfcn \x80")
write("tcp", "bom", b"\x10\xef\xbb\xbfhello")
write("tcp", "empty", b"\x00")
write("tcp", "nul", b"\x80a\x00b")
write("tcp", "cp1252-undefined", b"\x80\x81\x8d\x8f\x90\x9d")
write("tcp", "cut-utf8", b"\x7f\xe2\x82")
write("tcp", "long", b"\x20" + b"response 1\r\n" * 600)

# Animated GIFs: the image data written as LZW without compression (a clear code before the table
# would grow), so that every seed decodes to exactly the indices given.
def lzw_literal(indices, min_size):
    clear, end, size = 1 << min_size, (1 << min_size) + 1, min_size + 1
    codes = []
    for start in range(0, len(indices), (1 << min_size) - 2):
        codes.append(clear)
        codes.extend(indices[start:start + (1 << min_size) - 2])
    codes.append(end)
    value = bits = 0
    out = bytearray()
    for code in codes:
        value |= code << bits
        bits += size
        while bits >= 8:
            out.append(value & 0xFF)
            value >>= 8
            bits -= 8
    if bits:
        out.append(value)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
    return bytes([min_size]) + blocks + b"\0"


def color_table(colors):
    size = 2
    while size < len(colors):
        size *= 2
    table = b"".join(bytes(c) for c in colors) + b"\0\0\0" * (size - len(colors))
    return table, (size.bit_length() - 2)


def gif(width, height, frames, global_colors=None, background=0, extensions=b""):
    packed, table = 0, b""
    if global_colors:
        table, bits = color_table(global_colors)
        packed = 0x80 | 0x70 | bits
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, packed, background, 0) + table + extensions
    for f in frames:
        if f.get("control", True):
            flags = (f.get("disposal", 0) << 2) | (1 if "transparent" in f else 0)
            out += b"\x21\xf9\x04" + struct.pack("<BHB", flags, f.get("delay", 0), f.get("transparent", 0)) + b"\0"
        local, local_packed = b"", 0
        if f.get("colors"):
            local, bits = color_table(f["colors"])
            local_packed = 0x80 | bits
        if f.get("interlace"):
            local_packed |= 0x40
        out += b"\x2c" + struct.pack("<HHHHB", f.get("left", 0), f.get("top", 0), f["w"], f["h"], local_packed) + local
        out += lzw_literal(f["pixels"], 2)
    return out + b"\x3b"


palette = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
square = [0, 1, 2, 3] * 4
write("animatedgif", "three-delays.gif", gif(4, 4, [dict(w=4, h=4, pixels=square, delay=d) for d in (0, 2, 3)], palette, 3))
write("animatedgif", "local-transparent-dispose.gif",
      gif(6, 4, [dict(w=4, h=4, pixels=square, colors=palette, transparent=1, disposal=2),
                 dict(left=2, top=1, w=2, h=2, pixels=[3, 2, 1, 0], colors=palette[:2], disposal=3)]))
write("animatedgif", "no-control.gif", gif(2, 2, [dict(w=2, h=2, pixels=[0, 1, 1, 0], control=False)], palette[:2]))
write("animatedgif", "interlaced.gif", gif(3, 5, [dict(w=3, h=5, pixels=[i % 4 for i in range(15)], interlace=True)], palette))
write("animatedgif", "looping-comment.gif",
      gif(2, 2, [dict(w=2, h=2, pixels=[3, 3, 3, 3], delay=10)] * 2, palette, 0,
          b"\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0" + b"\x21\xfe\x05hello\0"))
write("animatedgif", "no-frames.gif", gif(2, 2, [], palette))
write("animatedgif", "huge-frame.gif", gif(1, 1, [], palette)[:-1] + b"\x2c\0\0\0\0\xff\xff\xff\xff\0\x02\x01\0\0\x3b")
write("animatedgif", "truncated.gif", gif(4, 4, [dict(w=4, h=4, pixels=square)], palette)[:30])

# Web replies: the limit byte, then the reply's head and body as a server sends them.
def reply(limit, head, body=b""):
    return bytes([limit]) + head + b"\r\n\r\n" + body


write("web", "ok", reply(0, b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5", b"hello"))
write("web", "limit", reply(2, b"HTTP/1.1 200 OK\r\nContent-Length: 40", b"x" * 40))
write("web", "toolarge", reply(0, b"HTTP/1.1 200 OK\r\nContent-Length: 999999999999", b"abc"))
write("web", "notfound", reply(0, b"HTTP/1.1 404 Not Found", b"missing"))
write("web", "nostatustext", reply(0, b"HTTP/1.0 500"))
write("web", "redirect", reply(0, b"HTTP/1.1 302 Found\r\nLocation: /elsewhere"))
write("web", "redirect-loop", reply(0, b"HTTP/1.1 301 Moved\r\nLocation: reply", b"body"))
write("web", "redirect-ftp", reply(0, b"HTTP/1.1 307 Temporary\r\nLocation: ftp://fuzz.example/x"))
write("web", "gzip", reply(3, b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip", gzip.compress(b"inflated text " * 20, mtime=0)))
write("web", "auth", reply(0, b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"lab\""))
write("web", "interim", b"\x00HTTP/1.1 100 Continue\nHTTP/1.1 200 OK\nX-A:  b \n\nbody")
write("web", "empty-body", reply(0, b"HTTP/1.1 204 No Content"))


# Pictures (the JPEG samples, made by GStreamer's jpegenc, are kept as files of their own).
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, color_type=2, rows=None):
    per_pixel = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    if rows is None:
        rows = b"".join(b"\0" + bytes((x * 40 + y * 7) % 256 for x in range(width * per_pixel)) for y in range(height))
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
    if color_type == 3:
        out += png_chunk(b"PLTE", bytes(range(48)))
    return out + png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b"")


def bmp(width, height, bits=24):
    stride = ((width * bits // 8) + 3) // 4 * 4
    pixels = b"".join(bytes((x * 50 + y) % 256 for x in range(width * bits // 8)).ljust(stride, b"\0")
                      for y in range(abs(height)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + info + pixels


write("picture", "rgb.png", png(4, 3))
write("picture", "rgba.png", png(3, 2, 6))
write("picture", "palette.png", png(2, 2, 3))
write("picture", "huge.png", png(60000, 60000, 2, b"\0" * 2000))
write("picture", "over-limit.png", png(4096, 1025, 0, b"\0" * 100))
write("picture", "small.bmp", bmp(3, 2))
write("picture", "topdown.bmp", bmp(2, -2))
write("picture", "huge.bmp", bmp(1, 1)[:18] + struct.pack("<ii", 100000, 100000) + bmp(1, 1)[26:])
small_gif = (b"GIF89a" + struct.pack("<HH", 2, 2) + b"\x80\0\0" + b"\xff\0\0\0\0\xff"
             + b",\0\0\0\0\x02\0\x02\0\0\x02\x02\x84\x51\0;")
write("picture", "small.gif", small_gif)
write("picture", "huge.gif", b"GIF89a" + struct.pack("<HH", 65535, 65535) + small_gif[10:16] + b",\0\0\0\0"
      + struct.pack("<HH", 65535, 65535) + b"\0\x02\x02\x84\x51\0;")

# Existing data files met by a run whose header is "subject\ttrialcode".
data_header = b"subject\ttrialcode\r\n"
for name, existing in [("empty", b""), ("header-only", data_header), ("rows", data_header + b"1\tt\r\n2\tt\r\n"),
                       ("broken-last-line", data_header + b"1\tt\r\n2\t"),
                       ("other-header", b"trialcode\tsubject\r\nt\t1\r\n"), ("lf-only", b"subject\ttrialcode\n1\tt\n"),
                       ("two-bytes", b"\r\n"), ("one-byte", b"x"), ("cr-at-end", data_header + b"1\tt\r"),
                       ("utf8-bom", b"\xef\xbb\xbf" + data_header)]:
    write("datafile", name, existing)

# Subject id, group id, then the byte choosing the method's number and the number of groups.
for name, ids in [("plain", b"7\n3\n\x22"), ("blanks", b" 12 \n 2\n\x33"), ("letters", b"abc\nx1\n\x45"),
                  ("negative", b"-9223372036854775808\n-1\n\x10"), ("too-big", b"99999999999999999999\n1\n\x05"),
                  ("slashes", b"../x\\y\n1\n\x07"), ("dots", b"..\n.\n\x07"),
                  ("utf8", b"\xc3\xa9l\xc3\xa8ve\n\xe2\x82\xac\n\x07"), ("long", b"a" * 300 + b"\n1\n\x07"),
                  ("tab", b"1\t2\n1\n\x07"), ("zero-groups", b"1\n1\n\0")]:
    write("ids", name, ids)


# Game controllers: dead zone, axes and their travel, hats, buttons, re-arming, then events.
def controller(dead_zone=500, axes=0xFF, travel=None, hats=0x3, buttons=((12, 1), (4, 1), (2, 1)), rearm=0):
    out = struct.pack("<h", dead_zone) + bytes([axes])
    for i in range(8):
        if axes & (1 << i):
            out += struct.pack("<ii", *(travel[i] if travel else (-32768, 32767)))
    out += bytes([hats])
    for count, stride in buttons:
        out += bytes([count, stride])
    return out + bytes([rearm])


def event(kind, code, value):
    return bytes([kind, code]) + (struct.pack("<i", value) if kind & 2 else struct.pack("<b", value))


write("joystick", "stick", controller() + event(2, 0, 32767) + event(2, 0, 0) + event(2, 1, -32768) + event(2, 1, 100))
write("joystick", "buttons", controller() + event(1, 0, 1) + event(1, 0, 0) + event(1, 3, 1) + event(1, 3, 1)
      + event(1, 3, 0))
write("joystick", "hats", controller() + event(0, 8, 1) + event(0, 9, -1) + event(0, 8, 0) + event(0, 9, 0)
      + event(0, 10, -1))
write("joystick", "gamepad-0-255", controller(travel=[(0, 255)] * 8) + event(2, 0, 255) + event(2, 0, 128)
      + event(2, 6, 0))
write("joystick", "reversed-range", controller(travel=[(100, -100)] * 8) + event(2, 0, 50))
write("joystick", "no-deadzone", controller(dead_zone=0) + event(2, 2, 1) + event(2, 2, -1))
write("joystick", "full-deadzone", controller(dead_zone=10000) + event(2, 2, 32767))
write("joystick", "rearm-held", controller(rearm=1) + event(1, 1, 1) + event(1, 1, 0) + event(1, 1, 1))
write("joystick", "extreme", controller(travel=[(-2147483648, 2147483647)] * 8) + event(2, 0, 2147483647)
      + event(2, 0, -2147483648))
