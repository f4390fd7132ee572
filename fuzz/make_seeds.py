#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/seeds/.

The shipped files in data/ are seeds too; scripts/fuzz.sh passes that folder
as it is. Run this again after changing a seed below and commit the result.
"""
from pathlib import Path

root = Path(__file__).resolve().parent
seeds = root / "seeds"


def write(folder, name, data):
    path = seeds / folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


# --- table files: the forms the line rule allows, LF and CR LF mixed.
write("tablefile", "line-forms", b"\r\n".join([
    b'AttrTable( 7 ) = "blank index"',
    b'AttrTable(2.5) = "half goes to even"',
    b'AttrTable(5) = " "',
    b'AttrTable(6) = ""',
    b'AttrTable(8) = "trailing blank" ',
    b'AttrTable(9) no quote at all',
    b'9) = "no opening parenthesis"',
    b'AttrTable)1( = "closing first"',
    b'AttrTable(word) = "not a number"',
    b'AttrTable(31) = "one past attr"',
    b'MatrixTable(80) = "7d"',
    b'MakeCodeTable(200) = "last"',
    b'MakeCodeTable(201) = "one past"',
    b'AttrTable(1e1) = "exponent"',
    b'AttrTable(-0.4) = "rounds to zero"',
    b'AttrTable(7) = "later line wins"',
]) + b'\nAttrTable(3) = "after a bare LF, no line end"')

# --- settings files: the shipped default.txt, edited by record.
default = (root.parent / "data" / "default.txt").read_bytes()
lines = default.split(b"\r\n")


def settings(edits, line_end=b"\r\n"):
    """default.txt with (position, field, text) replaced; positions 1..78 are
    keys, 79..84 key locks; fields count from 0 within the 6-line record."""
    edited = list(lines)
    for position, field, value in edits:
        edited[(position - 1) * 6 + field] = value
    return line_end.join(edited)


write("settings", "hand-edited", settings([
    (1, 0, b"\t9 "),                        # KeyNo differs from the position
    (2, 1, b"true"),                        # Boolean in any case
    (2, 4, b"55 -1 43 0 0 0 0 0 0 0 0 0 0 0 0 0"),
    (3, 1, b"1"),                           # a number as a Boolean
    (3, 4, b"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"),
    (4, 2, b" 300 "),                       # code index outside its table
    (4, 3, b"-5 "),                         # attribute index outside its table
    (5, 5, b"  blanks kept  \xe9\xff\r"),    # text with blanks, high bytes, a CR
    (79, 4, b"ignored for a key lock"),
], line_end=b"\n"))

write("settings", "string-with-empty-entry", settings([
    (6, 1, b"True"),
    (6, 4, b"18 150 -1 22 0 0 0 0 0 0 0 0 0 0 0 0"),  # 150 is an empty entry
    (7, 2, b" 150 "),                                 # a single key with an empty code
]))

# --- the emulated keyboard: port operations, one byte each (see fuzz_emulator.cpp).
OPEN, CLOSE, WRITE_DATA, WRITE_MASK, READ_MASK = 0x00, 0x01, 0x02, 0x04, 0x05


def frame(data, mask=0xB8):
    ops = [OPEN, READ_MASK, WRITE_MASK, mask | 0x02]
    for byte in data + [0xF4]:
        ops += [WRITE_DATA, byte]
    return bytes(ops + [READ_MASK, WRITE_MASK, mask, CLOSE])


key_delay = [0xEA, 0x81, 0xE8, 0x5A, 0x00]
single_key = [0xEA, 0x18, 0xE9, 0x1C, 0x02]
string_key = [0xEA, 0x20, 0xE9, 0x00, 0x02, 0xEA, 0x02, 0xE8, 0x12, 0x1C, 0xF0, 0x12, 0x00]
key_lock = [0xEB, 0x03, 0x1C, 0x01]
write("emulator", "key-delay-90", frame(key_delay))
write("emulator", "single-key", frame(single_key))
write("emulator", "string-key", frame(string_key))
write("emulator", "key-lock", frame(key_lock))
write("emulator", "run-start", frame(single_key) + frame(string_key) + frame(key_lock))
# A run stopped right after a command byte: access given up inside the frame.
write("emulator", "stopped-after-command-byte",
      bytes([OPEN, READ_MASK, WRITE_MASK, 0xBA, WRITE_DATA, 0xEA, WRITE_DATA, 0x18,
             WRITE_DATA, 0xE9, CLOSE]))
