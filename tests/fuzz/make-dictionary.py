#!/usr/bin/env python3
"""Writes tests/fuzz/arvella.dict, the libFuzzer dictionary every target shares: the four keyword
tables of the script language (element types, attributes, properties, functions) as tags,
attributes and names, the script syntax, and the magic bytes and fields of the binary and line
formats the targets read. Run it again when a keyword table changes."""

import pathlib
import re

root = pathlib.Path(__file__).resolve().parents[2]
source = (root / "engine/language/KeywordTablesData.cpp").read_text()


def table(name):
    body = re.search(r"const char\* const %s\[\] = \{(.*?)\};" % name, source, re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    return re.findall(r'"([^"]*)"', body)


def escape(text):
    out = []
    # Binary words are written as Latin-1 strings (one character a byte).
    data = text.encode("latin-1") if all(ord(c) < 256 for c in text) else text.encode("utf-8")
    for byte in data:
        char = chr(byte)
        if char in '"\\' or byte < 32 or byte > 126:
            out.append("\\x%02X" % byte)
        else:
            out.append(char)
    return '"' + "".join(out) + '"'


words = []
for element in table("ElementTypeKeywords"):
    words += [element, "<" + element + " ", "<" + element + ">", "</" + element + ">"]
for attribute in table("AttributeKeywords"):
    words += ["/" + attribute + " = "]
for name in table("PropertyKeywords") + table("FunctionKeywords"):
    words += ["." + name]
for name in table("FunctionKeywords"):
    words += [name + "("]

words += [
    # Script syntax and values.
    "<", ">", "</", "/", " = ", "=", "[", "]", "(", ")", ",", ";", "\"", "'", "\n", "\r\n", "<%", "%>",
    "1-4", "1 of 2", "0 = ", "true", "false", "if", "else", "else if", "{", "}", "&&", "||", "==", "!=",
    "<=", ">=", "+=", "-=", "!", "~", "#", "%", "px", "pct", "cm", "mm", "in", "pt", "0x", "1e308",
    "-2147483648", "9223372036854775807", "0.5", "NaN", "inf", "M_PI", "noreplace", "random",
    "sequence", "values.score", "expressions.doubled", "words", "numbers", "picker", "greeting", "ask",
    "main", "fuzzed", "t", "tr", "b", "l", "c", "script.", "trial.", "block.", "text.", "list.",
    "counter.", "item.", "values.", "expressions.", "display.", "computer.",
    # Paths and URLs.
    "./", "../", "..", "c:", "c:/", "c:\\", "\\\\", "//server/share/", "http://", "https://", "ftp://",
    "mailto:", "file://", "?", "#", "%2F", "%00", "example.org", "arvella.org", "/home/u/exp", ".arx",
    ".arxc", ".arv", ".exp", ".arzip", ".ardat", ".ardatc",
    # Include files.
    "\n====\n", "main.arx", "a.arx", "sub/b.arx", "sub/deeper/c.arx", "d.txt", "sub/e.inc",
    "<include>", "/file = ", "/precondition = ",
    # Zip and gzip.
    "PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "PK\x06\x06", "PK\x06\x07", "\x1f\x8b\x08", "\x78\x9c",
    "\x78\x01", "\x78\xda",
    # Text encodings.
    "\xef\xbb\xbf", "\xff\xfe", "\xfe\xff", "\xff\xfe\x00\x00", "\x00\x00\xfe\xff", "\x2b\x2f\x76",
    # Frame log.
    "start\t", "frame\t", "input\t", "stop\t", "\t", "simulated", "OpenGL", "10000000", "-1",
    "0123456789abcdef",
    # WAV files.
    "RIFF", "WAVE", "fmt ", "data", "LIST", "\x01\x00", "\x03\x00", "\xfe\xff", "\x10\x00\x00\x00",
    "\x12\x00\x00\x00", "\xff\xff\xff\xff",
    # XID replies and events.
    "_xid", "_xid0", "_xid1", "k",
]

seen = set()
lines = ["# Made by tests/fuzz/make-dictionary.py: keyword tables, script syntax, format fields."]
for word in words:
    if word and word not in seen:
        seen.add(word)
        lines.append(escape(word))
(root / "tests/fuzz/arvella.dict").write_text("\n".join(lines) + "\n")
