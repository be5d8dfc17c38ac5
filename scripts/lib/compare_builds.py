#!/usr/bin/env python3
"""Runs the same editor sessions and glyftool commands with two builds and
compares everything they leave: screen snapshots, fonts, backups, outputs,
standard output and error, exit statuses, file modes and owners.

    scripts/compare-builds [--keep] [--only WORD] BEFORE_BIN AFTER_BIN

Each bin folder holds slimglyf-headless, wideglyf-headless and glyftool. Every
run happens at the same path (a folder `run` in one scratch folder, renamed
after each side), with the programs reached through `run/bin`, so that paths
in messages are the same on both sides. Prints one line a difference, then a
summary; exits 0 when all is identical, 1 on any difference, 2 on misuse.
"""

import fcntl
import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time

# --- where things are on the 640x480 screen ----------------------------------

# Each button's (X, Y) as core/button_bar.cpp's ButtonTable and
# wideglyf/wideglyf_buttons.cpp give it; a press counts inside X+1..X+87 and
# Y-3..Y+19, so the middle is (X+44, Y+8).
BUTTONS = {
    "Save": (384, 320), "Clear": (384, 96), "Copy": (384, 128), "Paste": (384, 160),
    "Undo": (384, 192), "Quit": (512, 320), "UP": (384, 224), "DOWN": (384, 288),
    "LEFT": (336, 256), "RIGHT": (432, 256), "PREV": (512, 96), "NEXT": (512, 128),
}
# The key names of core/keys.h's KeyNames, every key of core/event_loop.cpp's
# KeyTable; Esc, AltX and CtrlS end or save, and come at their own moments.
KEYS = ["CtrlC", "CtrlV", "CtrlX", "CtrlZ", "CtrlY", "Up", "Down", "Left", "Right",
        "AltUp", "AltLeft", "AltRight", "AltDown", "AltH", "AltV", "AltR", "AltI",
        "G", "g", "PgUp", "PgDn", "Home", "End", "CtrlHome", "CtrlEnd", "Enter", "F1"]
GRID_LEFT, GRID_TOP, TABLE_TOP = 100, 100, 350  # core/glyph_views.h
NOWHERE = (300, 50)  # above the grid, left of the buttons

UNPRIVILEGED_UID = 65534


class Script:
    """A headless script (platform/headless_backend.h) for one font's geometry."""

    def __init__(self, width, height, per_page):
        self.w, self.h, self.per_page = width, height, per_page
        self.lines = []
        self.snaps = 0

    def add(self, *lines):
        self.lines.extend(lines)

    def snap(self, label):
        self.snaps += 1
        self.add("snap %03d-%s.pbm" % (self.snaps, label))

    def mouse(self, x, y, buttons=0, reads=1):
        self.add("mouse %d %d %d %d" % (x, y, buttons, reads))

    def key(self, *keys):
        for k in keys:
            self.add("key %s" % k)

    def typed(self, text):
        # Digits and hex letters go as their bytes, so 'G' is never a guide.
        for ch in text:
            self.add("key %d" % ord(ch))

    def click(self, x, y):
        self.mouse(x, y, 1)
        self.mouse(x, y, 0, 2)

    def press(self, name):
        x, y = BUTTONS[name]
        self.click(x + 44, y + 8)

    def square(self, column, row):
        return (GRID_LEFT + 4 + 8 * min(column, 34), GRID_TOP + 4 + 8 * min(row, 31))

    def stroke(self, *squares, release=True):
        """A press on the first square, readings at the others (a None reading
        is outside the grid), then the release where it ends."""
        for sq in squares:
            x, y = self.square(*sq) if sq is not None else NOWHERE
            self.mouse(x, y, 1)
        if release:
            self.mouse(x, y, 0, 2)

    def cell(self, index):
        per_row = 640 // self.w
        return (self.w * (index % per_row) + self.w // 2, TABLE_TOP + self.h * (index // per_row) + self.h // 2)


def long_session(wide, width, height, per_page, ending):
    """Every button, every key, strokes, transforms, the clipboard, undo and
    redo, typed codes, help, page turns (wideglyf) and two saves, with a
    snapshot after each step."""
    s = Script(width, height, per_page)
    last_col, last_row = min(width, 35) - 1, min(height, 32) - 1
    s.mouse(0, 0)
    s.snap("start")
    s.press("Paste")  # hidden until something is copied: nothing happens
    s.snap("paste-hidden")
    s.key("F1")
    s.snap("help")
    s.key("Right")  # closes the help and does nothing else
    s.snap("help-closed-by-key")
    s.key("F1")
    s.click(*NOWHERE)
    s.snap("help-closed-by-press")
    s.click(*s.cell(33))
    s.snap("cell-33")
    x0, y0 = s.cell(5)
    x1, y1 = s.cell(12)
    s.mouse(x0, y0, 1)
    s.mouse(x1, y1, 1, 3)
    s.mouse(x1, y1, 0)
    s.snap("table-drag")
    s.stroke((0, 0), (last_col, last_row))  # two readings far apart: a line
    s.snap("stroke-line")
    s.stroke((last_col, last_row), (last_col // 2, last_row // 2))  # from a set pixel: clears
    s.snap("stroke-clear")
    s.stroke((1, 0), (1, last_row), None, (last_col, 0))  # outside the grid breaks the line
    s.snap("stroke-broken")
    s.stroke((0, last_row), release=False)
    x, y = BUTTONS["Clear"]
    s.mouse(x + 44, y + 8, 1)  # a stroke dragged onto a button never presses it
    s.mouse(x + 44, y + 8, 0, 2)
    s.snap("stroke-onto-button")
    s.mouse(*s.square(2, 3))
    s.snap("pointer-over-grid")
    # Every shared button on a glyph with a shape of its own, so that each
    # shift, the copy and the paste show.
    s.click(*s.cell(40))
    s.stroke((0, 0), (0, last_row), (last_col // 2, last_row))
    s.snap("shape")
    for name in ["Copy", "Clear", "Undo", "Right", "Paste", "UP", "DOWN", "LEFT", "RIGHT", "Undo"]:
        if name == "Right":
            s.key("Right")
        else:
            s.press(name)
        s.snap("button-" + name)
    x, y = BUTTONS["Clear"]
    s.mouse(x + 44, y + 8, 1)  # slid off before the release: cancelled
    s.mouse(*NOWHERE, 1)
    s.mouse(*NOWHERE, 0, 2)
    s.snap("press-cancelled")
    s.add("clipboard ../in/pic-small.txt")
    s.press("Paste")
    s.snap("paste-desktop-small")
    s.add("clipboard ../in/pic-large.txt")
    s.key("CtrlV")
    s.snap("paste-desktop-large")
    s.key("CtrlC")
    s.add("clipboard-out clipboard-out.txt")
    s.stroke((0, 0), (last_col, 0), (last_col, last_row // 2))
    s.mouse(0, 0)
    for k in KEYS:
        s.key(k)
        s.snap("key-" + k)
        if k == "F1":
            s.key("Esc")  # closes the help only
            s.snap("help-closed-by-Esc")
    s.stroke((0, 0))
    s.key("CtrlZ", "CtrlY", "CtrlY")
    s.snap("undo-redo")
    s.key("AltR", "AltI", "AltH", "AltV")
    s.snap("transforms")
    if wide:
        s.key("Home")
        for name in ["NEXT", "NEXT", "PREV"]:
            s.press(name)
            s.snap("button-" + name)
        for k in ["PgDn", "PgDn", "End", "PgDn", "PgUp", "Home", "PgUp", "CtrlEnd", "CtrlHome"]:
            s.key(k)
            s.snap("page-" + k)
        s.key("End")
        s.click(*s.cell(per_page - 1))  # past the last code on a last page not full
        s.snap("past-last-code")
        s.key("Home")
        # A page turn during a stroke: the stroke ends with the glyph it began on.
        s.mouse(*s.square(3, 3), 1)
        s.key("PgDn")
        s.mouse(*s.square(5, 5), 1)
        s.mouse(*s.square(5, 5), 0, 2)
        s.snap("stroke-across-page-turn")
        s.key("Home")
        codes = ["2141", "217e", "889F", "FFFF"]
    else:
        codes = ["65", "255", "300"]
    for code in codes:
        s.typed(code)
        s.snap("typing-" + code)
        s.key("Enter")
        s.snap("typed-" + code)
    s.typed("12")
    s.key("Esc")  # drops the code, nothing else
    s.snap("typing-dropped-by-Esc")
    s.typed("3")
    s.click(*NOWHERE)
    s.snap("typing-dropped-by-press")
    s.stroke((2, 2), (last_col, 2))
    s.press("Save")
    s.snap("saved-by-button")
    s.stroke((0, last_row), (last_col, 0))
    s.snap("changed-after-save")
    s.key("CtrlS")
    s.snap("saved-by-CtrlS")
    s.stroke((1, 1))
    if ending == "quit":
        s.press("Quit")
        s.snap("quit-asks")
        s.key("Right")
        s.press("Quit")
        s.snap("quit-asks-again")
        s.press("Quit")
    else:
        s.key("Esc")
        s.snap("esc-asks")
        s.key("AltX")
    s.mouse(0, 0)
    return s


def short_session(*steps):
    """A few steps: a start-up, a look, maybe an edit and a save, and two Esc."""
    s = Script(8, 16, 256)
    s.mouse(0, 0)
    s.snap("start")
    for step in steps:
        if step == "edit":
            s.stroke((0, 1), (3, 4))
        elif step == "save":
            s.press("Save")
        else:
            s.key(step)
        s.snap(step)
    s.key("Esc", "Esc")
    s.mouse(0, 0)
    return s


# --- fixtures ----------------------------------------------------------------

def own_font(ident, name, width, height, blocks=None, glyphs=None, pattern=0, extra=b""):
    """A font in the editors' format; blocks None makes a 1-byte-code one."""
    header = ident.ljust(6)[:6].encode() + name.ljust(8)[:8].encode() + bytes([width, height, 0 if blocks is None else 1])
    if blocks is not None:
        header += bytes([len(blocks)]) + b"".join(struct.pack("<HH", a, b) for a, b in blocks)
        count = sum(b - a + 1 for a, b in blocks) if glyphs is None else glyphs
    else:
        count = 256 if glyphs is None else glyphs
    row = (width + 7) // 8
    pad_mask = (0xFF << ((8 - width % 8) % 8)) & 0xFF
    body = bytearray()
    for g in range(count):
        for r in range(height):
            for b in range(row):
                v = (g * 37 + r * 11 + b * 5 + pattern) & 0xFF
                if b == row - 1 and not (pattern & 1):
                    v &= pad_mask  # pad bits clear unless asked otherwise
                body.append(v if (g + r) % 3 else 0)
    return header + bytes(body) + extra


def bdf_font():
    glyphs = []
    for code, name, bits in [(65, "A", [0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42]),
                             (66, "B", [0x7C, 0x42, 0x42, 0x7C, 0x42, 0x42, 0x42, 0x7C]),
                             (0xE9, "eacute", [0x08, 0x10, 0x3C, 0x42, 0x7E, 0x40, 0x3C, 0x00])]:
        rows = "\n".join("%02X" % v for v in [0] * 4 + bits + [0] * 4)
        glyphs.append("STARTCHAR %s\nENCODING %d\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -2\nBITMAP\n%s\nENDCHAR\n"
                      % (name, code, rows))
    glyphs.append("STARTCHAR period\nENCODING 46\nSWIDTH 250 0\nDWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\nC0\nC0\nENDCHAR\n")
    return ("STARTFONT 2.1\nFONT -eq-Test-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\nSIZE 16 75 75\n"
            "FONTBOUNDINGBOX 8 16 0 -2\nSTARTPROPERTIES 3\nFONT_ASCENT 14\nFONT_DESCENT 2\nDEFAULT_CHAR 65\n"
            "ENDPROPERTIES\nCHARS %d\n%sENDFONT\n" % (len(glyphs), "".join(glyphs))).encode()


def hex_font():
    lines = ["0041:0000000018242442427E424242420000", "0042:000000007C42427C4242427C00000000",
             "00E9:0000000008103C427E40403C00000000",
             "3042:" + "".join("%04X" % ((0x0100 << (r % 8)) | (0x8000 >> r)) for r in range(16)),
             "4E00:" + "0000" * 7 + "FFFF" + "0000" * 8]
    return ("\n".join(lines) + "\n").encode()


def fixtures():
    """The inputs every run reads from ../in: own files, made here."""
    half = os.path.join(REPO, "examples", "half8x16.fnt")
    wide = os.path.join(REPO, "examples", "wide16.fnt")
    files = {
        "half.fnt": open(half, "rb").read(),
        "wide.fnt": open(wide, "rb").read(),
        "half5x7.fnt": own_font("EQHALF", "FIVE7", 5, 7),
        "wide12.fnt": own_font("EQWIDE", "TWELVE", 12, 12,
                               [(0x8140, 0x817E), (0x8180, 0x81AC), (0x889F, 0x88FC), (0x8940, 0x897E), (0x9040, 0x90FC)]),
        "short.fnt": own_font("EQSHRT", "SHORT", 8, 16, glyphs=100),
        "trailing.fnt": own_font("EQTRAIL", "TRAIL", 8, 8, extra=b"tail!"),
        "padbits.fnt": own_font("EQPADS", "PADS", 5, 7, pattern=1),
        "bad.fnt": b"NOTAFONTATALL!!\x00\x00\x05" + bytes(40),
        "badblocks.fnt": own_font("EQBADB", "BLOCKS", 16, 16, [(0x8150, 0x8140)], glyphs=4),
        "bigslim.fnt": own_font("EQBIG", "BIGHALF", 127, 16, glyphs=256),
        "bigwide.fnt": own_font("EQBIGW", "BIGWIDE", 16, 16, [(0x2121, 0x257E), (0x3021, 0x307E)]),
        "blockcount0.fnt": own_font("EQNOBL", "NOBLOCKS", 16, 16, []),
        "tiny.bdf": bdf_font(),
        "bdf-named.fnt": bdf_font(),
        "tiny.hex": hex_font(),
        "junk.bin": bytes(range(256)) * 3,
        "empty.fnt": b"",
        "text.txt": "Temp 21.5\u00b0C\nHumidity 40%\nA\u00e9B\n".encode(),
        "wide-text.txt": "\u3001\u3002Hi\n".encode(),
        "charmap.txt": "".join("0x%02X 0x%04X\n" % (c, c) for c in range(32, 127)).encode(),
        "pic-small.txt": b"#.#\n.#.\n# #\n",
        "pic-large.txt": b"".join((b"#." * 30 + b"\n") if r % 2 else (b".#" * 30 + b"\n") for r in range(40)),
        "good-script.txt": b"key Esc\n",
    }
    return files


# --- the table of runs ---------------------------------------------------------

MISC = "/usr/share/fonts/X11/misc/"
CONSOLE = "/usr/share/consolefonts/"
PCF6x13, CU12, SHNMK16 = MISC + "6x13.pcf.gz", MISC + "cu12.pcf.gz", MISC + "shnmk16.pcf.gz"
LAT15, TERMINUS, TERMINUS32 = CONSOLE + "Lat15-Fixed16.psf.gz", CONSOLE + "Uni2-Terminus16.psf.gz", CONSOLE + "Uni2-TerminusBold32x16.psf.gz"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
GOTHIC = "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"

SLIM, WIDE, TOOL = "slimglyf-headless", "wideglyf-headless", "glyftool"


def I(name):
    return "../in/" + name


def case_table():
    """Every run: (name, commands, options). A command is an argv whose first
    word is a program of the bin folder; options: script (a Script, written
    as session.txt), copy (inputs copied into the run's folder first), env,
    stdin (an input given on standard input), lock (a file held locked as an
    editor holds its font), readonly (paths made read-only, folders too),
    unprivileged (run as an ordinary user, as root passes every permission)."""
    cases = []

    def add(name, *commands, **options):
        cases.append((name, list(commands), options))

    # Long sessions of both editors, on the samples and on fonts of other shapes.
    for prog, font, w, h, per_page, ending in [
            (SLIM, "half.fnt", 8, 16, 256, "quit"), (SLIM, "half5x7.fnt", 5, 7, 256, "esc"),
            (SLIM, "short.fnt", 8, 16, 256, "esc"), (WIDE, "wide.fnt", 16, 16, 64, "esc"),
            (WIDE, "wide12.fnt", 12, 12, 64, "quit"), (WIDE, "bigwide.fnt", 16, 16, 64, "esc")]:
        add("session-%s-%s" % (prog.split("-")[0], font), [prog, "session.txt", font],
            script=long_session(prog == WIDE, w, h, per_page, ending), copy=[font])
    # Start-ups that refuse, or warn, and the script's own errors.
    for prog, own, other in [(SLIM, "half.fnt", "wide.fnt"), (WIDE, "wide.fnt", "half.fnt")]:
        p = prog.split("-")[0]
        for label, args in [("missing", ["missing.fnt"]), ("folder", [I("")]), ("bad-header", [I("bad.fnt")]),
                            ("empty", [I("empty.fnt")]), ("other-kind", [I(other)]), ("bdf", [I("tiny.bdf")]),
                            ("bdf-named-fnt", [I("bdf-named.fnt")]), ("hex", [I("tiny.hex")]),
                            ("pcf", [PCF6x13]), ("psf-gz", [LAT15]), ("ttf", [MONO]), ("junk", [I("junk.bin")]),
                            ("big-half", [I("bigslim.fnt")]), ("big-wide", [I("bigwide.fnt")]),
                            ("bad-blocks", [I("badblocks.fnt")]), ("no-blocks", [I("blockcount0.fnt")]),
                            ("no-font", []), ("two-fonts", [I(own), I(own)]), ("help", ["--help"]),
                            ("version", ["--version"]), ("option-like-name", ["--help.fnt"])]:
            add("start-%s-%s" % (p, label), [prog, "session.txt"] + args, script=short_session())
        add("start-%s-nomouse" % p, [prog, I("nomouse.txt"), I(own)])
        add("start-%s-bad-script" % p, [prog, I("bad-script.txt"), I(own)])
        add("start-%s-missing-script" % p, [prog, "no-such-script.txt", I(own)])
        add("start-%s-script-on-stdin" % p, [prog, "-", own], stdin=I("good-script.txt"), copy=[own])
        add("start-%s-never-quits" % p, [prog, I("endless.txt"), own], copy=[own])
        add("start-%s-locked" % p, [prog, "session.txt", own], script=short_session("edit", "save"),
            copy=[own], lock=own)
        add("start-%s-read-only-font" % p, [prog, "session.txt", own], script=short_session("edit", "save", "CtrlS"),
            copy=[own], readonly=[own])
        add("start-%s-read-only-font-unprivileged" % p, [prog, "session.txt", own],
            script=short_session("edit", "save"), copy=[own], readonly=[own], unprivileged=True)
        add("save-%s-unwritable-folder" % p, [prog, "session.txt", "ro/" + own],
            script=short_session("edit", "save", "CtrlS"), copy=[own], into="ro", readonly=["ro"], unprivileged=True)
    add("start-wide-no-tmpdir", [WIDE, "session.txt", "wide.fnt"], script=short_session(), copy=["wide.fnt"],
        env={"TMPDIR": "/nonexistent-tmp"})
    add("start-wide-tmpdir-is-file", [WIDE, "session.txt", "wide.fnt"], script=short_session(), copy=["wide.fnt"],
        env={"TMPDIR": "/dev/null"})

    # glyftool: help and usage errors.
    add("tool-help", [TOOL, "--help"], [TOOL], [TOOL, "frobnicate"], [TOOL, "--bogus"])
    commands = ["info", "check", "new", "convert", "diff", "export-c", "subset", "resize", "merge", "sheet",
                "render", "rasterize"]
    for c in commands:
        add("tool-%s-usage" % c, [TOOL, c, "--help"], [TOOL, c], [TOOL, c, "--no-such-option", I("half.fnt")])
    # info and check on every kind of input, good and bad.
    inputs = ["half.fnt", "wide.fnt", "half5x7.fnt", "wide12.fnt", "short.fnt", "trailing.fnt", "padbits.fnt",
              "bad.fnt", "badblocks.fnt", "bigslim.fnt", "bigwide.fnt", "blockcount0.fnt", "empty.fnt", "tiny.bdf",
              "tiny.hex", "junk.bin"]
    for f in [I(n) for n in inputs] + ["missing.fnt", PCF6x13, CU12, SHNMK16, LAT15, TERMINUS, MONO]:
        add("tool-info-check-" + os.path.basename(f),
            [TOOL, "info", f], [TOOL, "info", "--json", f], [TOOL, "check", f], [TOOL, "check", "--strict", f])
    add("tool-info-encodings",
        [TOOL, "info", "--encoding", "sjis", I("wide12.fnt")], [TOOL, "info", "--json", "--encoding", "jis", I("wide.fnt")],
        [TOOL, "info", "--encoding", "cp437", I("half.fnt")], [TOOL, "info", "--charmap", I("charmap.txt"), I("half.fnt")],
        [TOOL, "info", "--encoding", "klingon", I("half.fnt")], [TOOL, "info", "--from", "raw", I("junk.bin")],
        [TOOL, "info", "-"], [TOOL, "check", I("half.fnt"), I("wide.fnt"), I("bad.fnt"), I("padbits.fnt")],
        [TOOL, "check", "--strict", "--encoding", "sjis", I("wide12.fnt"), I("trailing.fnt")],
        [TOOL, "check", "--encoding", "jis", I("wide.fnt")])
    add("tool-info-stdin", [TOOL, "info", "-"], stdin=I("wide12.fnt"))
    # new
    add("tool-new",
        [TOOL, "new", "--half", "--size", "8x16", "--id", "MYFONT", "--name", "TERM8", "-o", "term8.fnt"],
        [TOOL, "new", "--half", "--size", "5x7", "-o", "five.fnt"],
        [TOOL, "new", "--wide", "--size", "16x16", "--encoding", "sjis", "--name", "UNIJIS", "-o", "k16.fnt"],
        [TOOL, "new", "--wide", "--size", "12x12", "--encoding", "gb2312", "--plan", "per-lead", "-o", "gb.fnt"],
        [TOOL, "new", "--wide", "--size", "16x16", "--blocks", "0x8140-0x817E,0x889F", "-o", "blocks.fnt"],
        [TOOL, "new", "--wide", "--size", "24x24", "--blocks-from", I("wide12.fnt"), "-o", "from.fnt"],
        [TOOL, "new", "--wide", "--size", "16x16", "--encoding", "ucs2", "-o", "ucs2.fnt"],
        [TOOL, "new", "--half", "--size", "0x5", "-o", "zero.fnt"],
        [TOOL, "new", "--half", "--size", "200x8", "-o", "huge.fnt"],
        [TOOL, "new", "--half", "--wide", "--size", "8x8", "-o", "both.fnt"],
        [TOOL, "new", "--half", "--size", "8x8"],
        [TOOL, "new", "--wide", "--size", "8x8", "-o", "noblocks.fnt"],
        [TOOL, "new", "--half", "--size", "8x8", "--id", "TOOLONGID", "-o", "longid.fnt"],
        [TOOL, "new", "--half", "--size", "8x8", "-o", "no-such-folder/x.fnt"],
        [TOOL, "new", "--half", "--size", "8x8", "-o", "-"],
        [TOOL, "new", "--half", "--size", "8x8", "-o", "/dev/null"],
        [TOOL, "new", "--half", "--size", "8x8", "-o", "term8.fnt"])
    # convert: every input format to every output format, gzipped too.
    outputs = [["-o", "out.fnt"], ["-o", "out.bdf"], ["-o", "out.hex"], ["-o", "out.psf", "--to", "psf1"],
               ["-o", "out.psf2", "--to", "psf2"], ["-o", "out.raw", "--to", "raw"], ["-o", "out.bdf.gz"],
               ["-o", "out.psf.gz"], ["-o", "out.hex.gz"], ["-o", "-", "--to", "bdf"], ["-o", "out.fnt", "--strict"]]
    for src in [I("half.fnt"), I("wide.fnt"), I("wide12.fnt"), I("half5x7.fnt"), I("tiny.bdf"), I("tiny.hex"),
                PCF6x13, CU12, LAT15, TERMINUS, TERMINUS32, SHNMK16]:
        add("tool-convert-" + os.path.basename(src), *[[TOOL, "convert", src] + o for o in outputs])
    add("tool-convert-options",
        [TOOL, "convert", LAT15, "-o", "lat15.fnt", "--encoding", "cp437", "--name", "LAT15", "--id", "CONSOL"],
        [TOOL, "convert", "lat15.fnt", "-o", "lat15.psf", "--encoding", "cp437"],
        [TOOL, "convert", SHNMK16, "-o", "s.bdf", "--encoding", "sjis"],
        [TOOL, "convert", SHNMK16, "-o", "s.fnt", "--encoding", "sjis", "--plan", "per-lead"],
        [TOOL, "convert", I("tiny.hex"), "--pair", "pair8.fnt", "pair16.fnt", "--encoding", "sjis"],
        [TOOL, "convert", I("tiny.hex"), "-o", "t.fnt", "--encoding", "sjis", "--template", I("wide12.fnt")],
        [TOOL, "convert", I("tiny.bdf"), "-o", "t8.fnt", "--template", I("half.fnt")],
        [TOOL, "convert", I("tiny.bdf"), "-o", "t8s.fnt", "--strict"],
        [TOOL, "convert", I("half.fnt"), "-o", "codes.bdf", "--codes", "0x20-0x7E,0xE9"],
        [TOOL, "convert", I("half.fnt"), "-o", "text.psf", "--text", I("text.txt"), "--encoding", "cp437"],
        [TOOL, "convert", I("half.fnt"), "-o", "cells.raw", "--first", "32", "--codes", "32-127"],
        [TOOL, "convert", "cells.raw", "--cell", "8x16", "--first", "32", "-o", "fromraw.fnt"],
        [TOOL, "convert", I("junk.bin"), "--from", "raw", "--cell", "8x8", "-o", "junk.fnt"],
        [TOOL, "convert", I("junk.bin"), "-o", "junk2.fnt"],
        [TOOL, "convert", "missing.bdf", "-o", "x.fnt"],
        [TOOL, "convert", I("half.fnt"), "-o", "out.xyz"],
        [TOOL, "convert", I("half.fnt"), "-o", "out.fnt", "--to", "nonsense"],
        [TOOL, "convert", I("half.fnt"), "-o", "out.raw", "--to", "raw", "--cell", "banana"],
        [TOOL, "convert", I("half.fnt")],
        [TOOL, "convert", I("half.fnt"), "-o", "half.fnt", "--charmap", I("charmap.txt")],
        [TOOL, "convert", I("bad.fnt"), "-o", "x.bdf"],
        [TOOL, "convert", I("wide.fnt"), "-o", "w.psf", "--encoding", "jis", "--strict"],
        [TOOL, "convert", I("wide.fnt"), "-o", "w.hex", "--encoding", "jis"])
    add("tool-convert-in-place",
        [TOOL, "convert", "half.fnt", "-o", "half.fnt", "--name", "RENAMED"],
        [TOOL, "convert", "half.fnt", "-o", "half.fnt", "--name", "RENAMED", "--in-place"],
        [TOOL, "convert", "half.fnt", "-o", "half.fnt", "--name", "AGAIN", "--in-place"], copy=["half.fnt"])
    add("tool-convert-stdin", [TOOL, "convert", "-", "-o", "fromstdin.bdf"], stdin=I("tiny.hex"))
    # diff
    add("tool-diff",
        [TOOL, "convert", I("half.fnt"), "-o", "half.bdf"],
        [TOOL, "diff", I("half.fnt"), "half.bdf"], [TOOL, "diff", I("half.fnt"), I("half.fnt")],
        [TOOL, "diff", I("half.fnt"), I("short.fnt")], [TOOL, "diff", I("half5x7.fnt"), I("padbits.fnt")],
        [TOOL, "diff", I("wide.fnt"), I("wide12.fnt")], [TOOL, "diff", I("tiny.bdf"), I("tiny.hex")],
        [TOOL, "diff", PCF6x13, I("half.fnt"), "--encoding", "iso8859-1"], [TOOL, "diff", I("half.fnt"), "missing.fnt"],
        [TOOL, "diff", I("junk.bin"), I("half.fnt")])
    # export-c: every layout and both libraries' formats.
    add("tool-export-c",
        *([[TOOL, "export-c", I("half.fnt"), "-o", "%s.h" % lay, "--layout", lay] for lay in
           ["row-msb", "row-lsb", "col-msb", "col-lsb", "pages"]] +
          [[TOOL, "export-c", I("half5x7.fnt"), "-o", "five.h", "--layout", "pages", "--codes", "0x20-0x7E"],
           [TOOL, "export-c", I("wide12.fnt"), "-o", "wide12.h", "--with-blocks", "--symbol", "kanji12"],
           [TOOL, "export-c", I("wide.fnt"), "-o", "wide.h"],
           [TOOL, "export-c", I("half.fnt"), "-o", "gfx.h", "--format", "adafruit-gfx", "--encoding", "cp437"],
           [TOOL, "export-c", I("half.fnt"), "-o", "lvgl.c", "--format", "lvgl", "--encoding", "cp437", "--symbol", "half"],
           [TOOL, "export-c", I("half.fnt"), "-o", "cells.h", "--format", "cells", "--strict"],
           [TOOL, "export-c", PCF6x13, "-o", "6x13.h", "--format", "adafruit-gfx", "--codes", "0x20-0x7E"],
           [TOOL, "export-c", LAT15, "-o", "lat15.c", "--format", "lvgl", "--symbol", "lat15"],
           [TOOL, "export-c", I("tiny.bdf"), "-o", "tiny.h", "--format", "adafruit-gfx", "--baseline", "12"],
           [TOOL, "export-c", I("wide12.fnt"), "-o", "w12.c", "--format", "lvgl", "--encoding", "sjis"],
           [TOOL, "export-c", I("half.fnt"), "-o", "bad.c", "--format", "lvgl", "--layout", "pages"],
           [TOOL, "export-c", I("half.fnt"), "-o", "bad2.h", "--format", "adafruit-gfx", "--with-blocks"],
           [TOOL, "export-c", I("half.fnt"), "-o", "-", "--codes", "65-66"],
           [TOOL, "export-c", I("junk.bin"), "-o", "junk.h"]]))
    # subset, resize, merge
    add("tool-subset",
        [TOOL, "subset", I("half.fnt"), "-o", "ascii.fnt", "--codes", "0x20-0x7E"],
        [TOOL, "subset", I("half.fnt"), "-o", "menu.fnt", "--text", I("text.txt"), "--encoding", "cp437"],
        [TOOL, "subset", I("half.fnt"), "-o", "menu2.fnt", "--text", I("text.txt"), "--encoding", "ascii", "--strict"],
        [TOOL, "subset", I("wide12.fnt"), "-o", "exact.fnt", "--codes", "0x8140-0x8150,0x889F", "--blocks", "exact"],
        [TOOL, "subset", I("wide12.fnt"), "-o", "perlead.fnt", "--codes", "0x8140-0x8150,0x889F", "--blocks", "per-lead"],
        [TOOL, "subset", I("wide12.fnt"), "-o", "from.fnt", "--codes", "0x8141", "--blocks", "from=" + I("wide12.fnt")],
        [TOOL, "subset", I("wide12.fnt"), "-o", "wtext.fnt", "--text", I("wide-text.txt"), "--encoding", "sjis"],
        [TOOL, "subset", "half.fnt", "-o", "half.fnt", "--codes", "65", "--in-place"],
        [TOOL, "subset", I("half.fnt"), "-o", "none.fnt"],
        [TOOL, "subset", I("half.fnt"), "-o", "bad.fnt", "--codes", "zz"], copy=["half.fnt"])
    add("tool-resize",
        [TOOL, "resize", I("half.fnt"), "-o", "grown.fnt", "--size", "10x18", "--anchor", "centre"],
        [TOOL, "resize", I("half.fnt"), "-o", "bottom.fnt", "--size", "9x20", "--anchor", "bottom", "--offset", "1,-1"],
        [TOOL, "resize", I("half.fnt"), "-o", "top.fnt", "--size", "8x12", "--anchor", "top"],
        [TOOL, "resize", I("half.fnt"), "-o", "crop.fnt", "--size", "4x4", "--strict"],
        [TOOL, "resize", I("wide12.fnt"), "-o", "scaled.fnt", "--scale", "2"],
        [TOOL, "resize", I("half.fnt"), "-o", "toobig.fnt", "--scale", "20"],
        [TOOL, "resize", "half.fnt", "-o", "half.fnt", "--size", "8x15", "--in-place"],
        [TOOL, "resize", I("half.fnt"), "-o", "x.fnt"],
        [TOOL, "resize", I("half.fnt"), "-o", "x.fnt", "--size", "8x8", "--scale", "2"], copy=["half.fnt"])
    add("tool-merge",
        [TOOL, "new", "--half", "--size", "8x16", "-o", "blank.fnt"],
        [TOOL, "merge", "blank.fnt", I("half.fnt"), "-o", "merged.fnt"],
        [TOOL, "merge", I("short.fnt"), I("half.fnt"), "-o", "prefer.fnt", "--prefer", "extra"],
        [TOOL, "merge", I("short.fnt"), I("half.fnt"), "-o", "strict.fnt", "--strict"],
        [TOOL, "merge", I("half.fnt"), I("half5x7.fnt"), "-o", "mismatch.fnt"],
        [TOOL, "merge", I("wide.fnt"), I("bigwide.fnt"), "-o", "wmerged.fnt"],
        [TOOL, "merge", "blank.fnt", I("half.fnt"), "-o", "blank.fnt", "--in-place"],
        [TOOL, "merge", I("half.fnt"), "-o", "alone.fnt"])
    # sheet and back, render
    add("tool-sheet",
        [TOOL, "sheet", I("half.fnt"), "-o", "half.png"],
        [TOOL, "convert", "half.png", "--cell", "8x16", "-o", "back.fnt", "--template", I("half.fnt")],
        [TOOL, "diff", I("half.fnt"), "back.fnt"],
        [TOOL, "sheet", I("half.fnt"), "-o", "labels.png", "--labels", "--scale", "2", "--cols", "32"],
        [TOOL, "convert", "labels.png", "--cell", "8x16", "-o", "back2.fnt"],
        [TOOL, "sheet", I("wide.fnt"), "-o", "page.png", "--page", "0x21", "--labels"],
        [TOOL, "sheet", I("wide12.fnt"), "-o", "w12.png", "--cols", "64"],
        [TOOL, "convert", "w12.png", "--cell", "12x12", "--first", "0x8100", "-o", "w12back.fnt"],
        [TOOL, "sheet", I("tiny.bdf"), "-o", "bdf.png", "--strict"],
        [TOOL, "convert", "half.png", "--cell", "7x16", "-o", "wrongcell.fnt"],
        [TOOL, "sheet", I("half.fnt"), "-o", "x.png", "--scale", "99"])
    add("tool-render",
        [TOOL, "render", I("half.fnt"), "--text", "Hello, world", "-o", "hello.png"],
        [TOOL, "render", I("half.fnt"), "--text", "Hi\nthere", "-o", "-"],
        [TOOL, "render", I("half.fnt"), "--text", "Too long for the frame", "--frame", "64x16", "-o", "frame.png", "--strict"],
        [TOOL, "render", I("half.fnt"), "--text", "Grid", "--grid", "--scale", "3", "-o", "grid.png"],
        [TOOL, "render", I("half.fnt"), I("wide12.fnt"), "--encoding", "sjis", "--text", "Hi \u3001\u3002", "--frame",
         "128x16", "-o", "-"],
        [TOOL, "render", I("tiny.bdf"), "--proportional", "--text", "AB.", "-o", "prop.png"],
        [TOOL, "render", I("half.fnt"), "--text", "x", "--grid", "-o", "nogrid.png"],
        [TOOL, "render", I("half.fnt"), "--text", "x", "--frame", "5000x10", "-o", "wide.png"],
        [TOOL, "render", I("junk.bin"), "--text", "x", "-o", "junk.png"])
    # rasterize from outline fonts
    add("tool-rasterize",
        [TOOL, "rasterize", MONO, "--fit", "8x16", "--encoding", "cp437", "-o", "term.fnt"],
        [TOOL, "rasterize", MONO, "--px", "14", "--encoding", "cp437", "-o", "mono14.fnt", "--strict"],
        [TOOL, "rasterize", SANS, "--px", "16", "--proportional", "--codes", "0x20-0x7E,0xB0", "-o", "sans16.bdf"],
        [TOOL, "render", "sans16.bdf", "--proportional", "--text", "21.5\u00b0C", "--frame", "128x64", "-o", "-"],
        [TOOL, "export-c", "sans16.bdf", "-o", "sans16.h", "--format", "adafruit-gfx"],
        [TOOL, "rasterize", SANS, "--px", "16", "--proportional", "--codes", "0x20-0x7E", "--to", "adafruit-gfx", "-o",
         "gfx.h"],
        [TOOL, "rasterize", SANS, "--px", "12", "--codes", "0x20-0x7E", "--to", "lvgl", "-o", "sans12.c", "--symbol", "s12"],
        [TOOL, "rasterize", MONO, "--px", "16", "--threshold", "128", "--codes", "0x20-0x7E", "-o", "grey.psf"],
        [TOOL, "rasterize", MONO, "--px", "16", "--cell", "8x16", "--baseline", "12", "--text", I("text.txt"), "-o",
         "cell.hex"],
        [TOOL, "rasterize", GOTHIC, "--px", "16", "--encoding", "sjis", "--codes", "0x8140-0x81FC,0x889F-0x88FC", "-o",
         "gothic16.fnt", "--name", "GOTHIC"],
        [TOOL, "rasterize", MONO, "--px", "0", "-o", "zero.fnt"],
        [TOOL, "rasterize", I("tiny.bdf"), "--px", "16", "-o", "notoutline.fnt"],
        [TOOL, "rasterize", MONO, "-o", "nosize.fnt"],
        [TOOL, "rasterize", "missing.ttf", "--px", "16", "-o", "x.fnt"])
    return cases


# --- running a side -----------------------------------------------------------

def missing_inputs(commands):
    return sorted({w for c in commands for w in c if w.startswith("/usr/share/") and not os.path.exists(w)})


def run_side(root, side, bin_dir, cases, files, unprivileged):
    """Runs every case with the programs of bin_dir under root/run, then
    renames run to side; returns {case: [(status, stdout, stderr), ...]} and
    the files left."""
    run = os.path.join(root, "run")
    os.mkdir(run)
    os.symlink(os.path.abspath(bin_dir), os.path.join(run, "bin"))
    inputs = os.path.join(run, "in")
    os.mkdir(inputs)
    for name, data in files.items():
        with open(os.path.join(inputs, name), "wb") as f:
            f.write(data)
    with open(os.path.join(inputs, "nomouse.txt"), "w") as f:
        f.write("nomouse\nkey Esc\n")
    with open(os.path.join(inputs, "bad-script.txt"), "w") as f:
        f.write("mouse 1 2 1\nkey NoSuchKey\n")
    with open(os.path.join(inputs, "endless.txt"), "w") as f:
        f.write("mouse 10 10 0\n")
    for d in ["tmp", "home"]:
        os.mkdir(os.path.join(run, d))
    os.chmod(os.path.join(run, "tmp"), 0o1777)
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TZ": "UTC", "HOME": os.path.join(run, "home"),
           "TMPDIR": os.path.join(run, "tmp")}
    results = {}
    for name, commands, opts in cases:
        case_dir = os.path.join(run, name)
        os.mkdir(case_dir)
        into = os.path.join(case_dir, opts.get("into", ""))
        os.makedirs(into, exist_ok=True)
        for f in opts.get("copy", []):
            shutil.copy(os.path.join(inputs, f), into)
        if "script" in opts:
            with open(os.path.join(case_dir, "session.txt"), "w") as f:
                f.write("\n".join(opts["script"].lines) + "\n")
        prefix = []
        if opts.get("unprivileged") and unprivileged:
            prefix = unprivileged
            for dirpath, dirnames, filenames in os.walk(case_dir):
                for n in [dirpath] + [os.path.join(dirpath, x) for x in filenames]:
                    os.lchown(n, UNPRIVILEGED_UID, UNPRIVILEGED_UID)
        for p in opts.get("readonly", []):
            path = os.path.join(case_dir, p)
            os.chmod(path, 0o555 if os.path.isdir(path) else 0o444)
        lock = None
        if "lock" in opts:
            lock = open(os.path.join(case_dir, opts["lock"]), "rb")
            fcntl.flock(lock, fcntl.LOCK_SH)
        outs = []
        for argv in commands:
            full = prefix + [os.path.join(run, "bin", argv[0])] + argv[1:]
            stdin = open(os.path.join(case_dir, opts["stdin"]), "rb") if "stdin" in opts else subprocess.DEVNULL
            try:
                p = subprocess.run(full, cwd=case_dir, env=dict(env, **opts.get("env", {})), stdin=stdin,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
                outs.append((p.returncode, p.stdout, p.stderr))
            except subprocess.TimeoutExpired as e:
                outs.append(("timed out after 300 s", e.stdout or b"", e.stderr or b""))
            finally:
                if stdin is not subprocess.DEVNULL:
                    stdin.close()
        if lock:
            lock.close()
        results[name] = outs
    tree = snapshot_tree(run)
    os.rename(run, os.path.join(root, side))
    return results, tree


def snapshot_tree(top):
    """Every file under top (not through the bin link): type, mode, owner,
    content or link target, by path from top."""
    tree = {}
    for dirpath, dirnames, filenames in os.walk(top):
        rel_dir = os.path.relpath(dirpath, top)
        for n in dirnames + filenames:
            path = os.path.join(dirpath, n)
            rel = os.path.normpath(os.path.join(rel_dir, n))
            if rel == "bin":
                continue
            st = os.lstat(path)
            kind = "folder" if stat.S_ISDIR(st.st_mode) else "link" if stat.S_ISLNK(st.st_mode) else "file"
            if stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    content = f.read()
            elif stat.S_ISLNK(st.st_mode):
                content = os.readlink(path).encode()
            else:
                content = b""
            tree[rel] = (kind, stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid, content)
    return tree


def make_writable(top):
    for dirpath, dirnames, filenames in os.walk(top):
        os.chmod(dirpath, 0o755)
        for n in dirnames:
            p = os.path.join(dirpath, n)
            if not os.path.islink(p):
                os.chmod(p, 0o755)


# --- comparing ----------------------------------------------------------------

def first_line_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else None
        y = lb[i] if i < len(lb) else None
        if x != y:
            show = lambda v: "(none)" if v is None else repr(v.decode("utf-8", "replace"))[:160]
            return "line %d: %s / %s" % (i + 1, show(x), show(y))
    return "same lines"


def pbm_difference(a, b):
    """For two snapshots: how many pixels differ, and the box round them."""
    head = b"P4\n640 480\n"
    if not (a.startswith(head) and b.startswith(head)) or len(a) != len(b):
        return None
    pa, pb = a[len(head):], b[len(head):]
    count, xs, ys = 0, [], []
    for i, (x, y) in enumerate(zip(pa, pb)):
        d = x ^ y
        if d:
            count += bin(d).count("1")
            xs.append((i % 80) * 8)
            ys.append(i // 80)
    return "%d pixels differ within x %d-%d, y %d-%d" % (count, min(xs), max(xs) + 7, min(ys), max(ys))


def bytes_difference(a, b):
    i = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
    return "%d / %d bytes, first difference at byte %d" % (len(a), len(b), i)


TEXT_SUFFIXES = (".bdf", ".hex", ".h", ".c", ".txt")


def timestamp_notes(where, data):
    """What in an output looks like a moment of the run rather than of the font."""
    notes = []
    today = [time.strftime(f, time.gmtime(STARTED)) for f in ("%Y-%m-%d", "%Y/%m/%d", "%d %b %Y", "%b %d %Y", "%b %e")]
    today += [time.strftime(f, time.localtime(STARTED)) for f in ("%Y-%m-%d", "%d %b %Y", "%b %d %Y")]
    text = data.decode("latin-1")
    for t in set(today):
        if t in text:
            notes.append("%s holds today's date (%s)" % (where, t))
    if re.search(r"\b\d\d:\d\d:\d\d\b", text) and re.search(time.strftime("%Y", time.gmtime(STARTED)), text):
        notes.append("%s holds a time of day and this year" % where)
    if data[:2] == b"\x1f\x8b" and len(data) >= 8 and struct.unpack("<I", data[4:8])[0] != 0:
        notes.append("%s is gzipped with a modification time in its header (%s)"
                     % (where, time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(struct.unpack("<I", data[4:8])[0]))))
    if data[:8] == b"\x89PNG\r\n\x1a\n" and b"tIME" in data:
        notes.append("%s is a PNG with a tIME chunk" % where)
    return notes


def normalise(data, bins):
    count = 0
    for b, token in bins:
        count += data.count(b)
        data = data.replace(b, token)
    return data, count


def compare(cases, before, after, bins_before, bins_after):
    diffs, notes = [], []
    (res_a, tree_a), (res_b, tree_b) = before, after
    for name, commands, opts in cases:
        for i, (argv, ra, rb) in enumerate(zip(commands, res_a[name], res_b[name])):
            label = "%s: %s" % (name, " ".join(argv))
            for part, xa, xb in [("exit status", ra[0], rb[0]), ("stdout", ra[1], rb[1]), ("stderr", ra[2], rb[2])]:
                if part != "exit status":
                    xa, na = normalise(xa, bins_before)
                    xb, nb = normalise(xb, bins_after)
                    if na or nb:
                        notes.append("%s: the bin folder's path is in %s (ignored)" % (label, part))
                    notes.extend(timestamp_notes("%s: %s" % (label, part), xb))
                if xa != xb:
                    detail = ("%s / %s" % (xa, xb) if part == "exit status" else first_line_difference(xa, xb))
                    diffs.append("%s: %s differs: %s" % (label, part, detail))
    for rel in sorted(set(tree_a) | set(tree_b)):
        if rel not in tree_b:
            diffs.append("%s: only before" % rel)
            continue
        if rel not in tree_a:
            diffs.append("%s: only after" % rel)
            continue
        (ka, ma, ua, ga, ca), (kb, mb, ub, gb, cb) = tree_a[rel], tree_b[rel]
        if kb == "file":
            notes.extend(timestamp_notes(rel, cb))
        if (ka, ua, ga) != (kb, ub, gb):
            diffs.append("%s: %s of %d:%d / %s of %d:%d" % (rel, ka, ua, ga, kb, ub, gb))
        if ma != mb:
            diffs.append("%s: mode %04o / %04o" % (rel, ma, mb))
        ca, _ = normalise(ca, bins_before)
        cb, _ = normalise(cb, bins_after)
        if ca != cb:
            what = pbm_difference(ca, cb) if rel.endswith(".pbm") else None
            if what is None and rel.endswith(TEXT_SUFFIXES):
                what = first_line_difference(ca, cb)
            if what is None and rel.endswith(".gz"):
                try:
                    ua_, ub_ = gzip.decompress(ca), gzip.decompress(cb)
                    what = "gzip %s; unpacked %s" % (bytes_difference(ca, cb),
                                                     "the same" if ua_ == ub_ else bytes_difference(ua_, ub_))
                except OSError:
                    pass
            diffs.append("%s: content differs: %s" % (rel, what or bytes_difference(ca, cb)))
    return diffs, notes


STARTED = time.time()
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main(argv):
    args = argv[1:]
    keep = "--keep" in args
    args = [a for a in args if a != "--keep"]
    only = None
    if "--only" in args:
        k = args.index("--only")
        only = args[k + 1] if k + 1 < len(args) else None
        del args[k:k + 2]
    if len(args) != 2 or only == "":
        sys.stderr.write("usage: scripts/compare-builds [--keep] [--only WORD] BEFORE_BIN AFTER_BIN\n")
        return 2
    bins = args
    for b in bins:
        for prog in (SLIM, WIDE, TOOL):
            if not os.access(os.path.join(b, prog), os.X_OK):
                sys.stderr.write("compare-builds: %s has no program %s\n" % (b, prog))
                return 2
    cases = [c for c in case_table() if only is None or only in c[0]]
    skipped = []
    kept = []
    for c in cases:
        gone = missing_inputs(c[1])
        if gone:
            skipped.append("%s (no %s)" % (c[0], ", ".join(gone)))
        else:
            kept.append(c)
    cases = kept
    unprivileged = None
    if os.geteuid() == 0:
        if shutil.which("setpriv"):
            unprivileged = ["setpriv", "--reuid=%d" % UNPRIVILEGED_UID, "--regid=%d" % UNPRIVILEGED_UID,
                            "--clear-groups", "--"]
        else:
            dropped = [c[0] for c in cases if c[2].get("unprivileged")]
            skipped += ["%s (root passes every permission, and there is no setpriv)" % n for n in dropped]
            cases = [c for c in cases if not c[2].get("unprivileged")]
    files = fixtures()
    root = tempfile.mkdtemp(prefix="compare-builds-")
    os.chmod(root, 0o755)
    sides = []
    for side, b in zip(("before", "after"), bins):
        results, tree = run_side(root, side, b, cases, files, unprivileged)
        sides.append((results, tree))
    tokens = []
    for b in bins:
        forms = {os.path.abspath(b).rstrip("/"), os.path.realpath(b)}
        tokens.append([(f.encode(), b"<BIN>") for f in sorted(forms, key=len, reverse=True)])
    diffs, notes = compare(cases, sides[0], sides[1], tokens[0], tokens[1])
    sessions = sum(1 for c in cases if c[1][0][0] != TOOL)
    commands = sum(len(c[1]) for c in cases if c[1][0][0] == TOOL)
    snaps = sum(c[2]["script"].snaps for c in cases if "script" in c[2])
    for d in diffs:
        print("DIFF " + d)
    for n in sorted(set(notes)):
        print("NOTE " + n)
    for s in skipped:
        print("SKIPPED " + s)
    summary = "%d sessions (%d snapshots) and %d commands" % (sessions, snaps, commands)
    if diffs:
        print("%s: %d differences" % (summary, len(diffs)))
    else:
        print("%s: identical" % summary)
    if keep or diffs:
        print("the runs are kept in %s/before and %s/after" % (root, root))
    else:
        make_writable(root)
        shutil.rmtree(root)
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
