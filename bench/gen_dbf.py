#!/usr/bin/env python3
"""Writes the two export benchmark tables as raw DBF/FPT bytes, deterministically.

  gen_dbf.py narrow FOLDER [ROWS]   dBase III table NARROW.DBF, 8 fields (C N D L), default 1,000,000 rows
  gen_dbf.py wide   FOLDER [ROWS]   Visual FoxPro table WIDE.DBF + WIDE.FPT, 40 fields with
                                    C N I B Y T D L M, default 200,000 rows

The same arguments always give the same bytes (fixed seed, fixed header date),
so figures from different runs measure the same input.
"""
import os
import random
import struct
import sys

HEADER_DATE = (126, 1, 1)   # 2026-01-01, fixed so files are byte-identical
CP1252_LDID = 0x03

FIRST = ["Anna", "Bernd", "Chloé", "Dmitri", "Eva", "François", "Günter", "Hana", "Ivo", "Józef",
         "Kai", "Lena", "Maëlle", "Nils", "Olga", "Pål", "Quinn", "Rosa", "Søren", "Tomás"]
LAST = ["Abel", "Brandt", "Castillo", "Dubois", "Eriksen", "Fischer", "García", "Hoffmann",
        "Ibáñez", "Jansen", "Kowalski", "Lindqvist", "Müller", "Novák", "Olsen", "Petit"]
CITY = ["Berlin", "Köln", "Zürich", "Malmö", "Lyon", "Sevilla", "Kraków", "Brno", "Oslo", "Porto",
        "Gent", "Graz", "Turku", "Aarhus", "Lille", "Bilbao"]
WORDS = ["order", "shipped", "late", "paid", "invoice", "return", "café", "naïve", "fragile", "urgent",
         "customer", "called", "again", "about", "the", "delivery", "on", "Monday", "résumé", "box"]


def enc(text):
    return text.encode("cp1252")


def fixed(text, width):
    b = enc(text)[:width]
    return b + b" " * (width - len(b))


def num(value, width, dec):
    s = ("%.*f" % (dec, value)) if dec else "%d" % value
    if len(s) > width:
        s = "*" * width
    return s.rjust(width).encode("ascii")


def header(version, records, fields, flags, backlink):
    """fields: list of (name, type, length, decimals). Returns (header bytes, record length)."""
    reclen = 1 + sum(f[2] for f in fields)
    hdrlen = 32 + 32 * len(fields) + 1 + (263 if backlink else 0)
    out = bytearray()
    out += struct.pack("<B3BIHH", version, *HEADER_DATE, records, hdrlen, reclen)
    out += bytes(16)
    out += struct.pack("<BBH", flags, CP1252_LDID, 0)
    offset = 1
    for name, typ, length, dec in fields:
        out += name.encode("ascii").ljust(11, b"\0")
        out += typ.encode("ascii")
        out += struct.pack("<I", offset if backlink else 0)
        out += struct.pack("<BBB", length, dec, 0)
        out += bytes(13)
        offset += length
    out += b"\r"
    if backlink:
        out += bytes(263)
    assert len(out) == hdrlen
    return bytes(out), reclen


def dbase_date(rng):
    return b"%04d%02d%02d" % (rng.randint(1990, 2025), rng.randint(1, 12), rng.randint(1, 28))


NARROW_FIELDS = [("ID", "N", 10, 0), ("NAME", "C", 30, 0), ("CITY", "C", 20, 0), ("AMOUNT", "N", 12, 2),
                 ("QTY", "N", 6, 0), ("ORDERED", "D", 8, 0), ("PAID", "L", 1, 0), ("NOTE", "C", 40, 0)]


def write_narrow(folder, rows):
    rng = random.Random(1001)
    hdr, reclen = header(0x03, rows, NARROW_FIELDS, 0, False)
    names = [fixed(f + " " + l, 30) for f in FIRST for l in LAST]
    cities = [fixed(c, 20) for c in CITY]
    notes = [fixed(" ".join(rng.choice(WORDS) for _ in range(rng.randint(0, 6))), 40) for _ in range(997)]
    with open(os.path.join(folder, "NARROW.DBF"), "wb") as f:
        f.write(hdr)
        chunk = []
        for i in range(rows):
            r = rng.random()
            chunk.append(b"".join((
                b" ", num(i + 1, 10, 0), names[i % len(names)], cities[(i * 7) % len(cities)],
                num(round(r * 99999.99, 2) - (5000 if i % 11 == 0 else 0), 12, 2), num(int(r * 1000), 6, 0),
                dbase_date(rng), b"T" if i % 3 else b"F", notes[i % len(notes)])))
            if len(chunk) == 10000:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))
        f.write(b"\x1a")
    assert reclen == 128


def wide_fields():
    fields = [("ID", "I", 4, 0), ("CODE", "C", 12, 0)]
    kinds = ["C", "N", "I", "B", "Y", "T", "D", "L", "C", "N"]
    k = 0
    while len(fields) < 37:
        t = kinds[k % len(kinds)]
        k += 1
        n = "%s%02d" % ({"C": "TXT", "N": "NUM", "I": "INT", "B": "DBL", "Y": "CUR", "T": "TS", "D": "DT",
                         "L": "FLG"}[t], len(fields))
        length = {"C": 24, "N": 14, "I": 4, "B": 8, "Y": 8, "T": 8, "D": 8, "L": 1}[t]
        dec = {"N": 3, "B": 4, "Y": 4}.get(t, 0)
        fields.append((n, t, length, dec))
    fields += [("REMARK", "M", 4, 0), ("HISTORY", "M", 4, 0), ("TOTAL", "Y", 8, 4)]
    assert len(fields) == 40
    return fields


def write_wide(folder, rows):
    rng = random.Random(2002)
    fields = wide_fields()
    hdr, reclen = header(0x30, rows, fields, 0x02, True)
    block = 64
    memo = open(os.path.join(folder, "WIDE.FPT"), "wb")
    memo.write(struct.pack(">IHH", 0, 0, block) + bytes(504))
    next_block = 512 // block
    pool = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 60))) for _ in range(499)]

    def put_memo(text):
        nonlocal next_block
        data = enc(text)
        rec = struct.pack(">II", 1, len(data)) + data
        pad = (-len(rec)) % block
        memo.write(rec + bytes(pad))
        at = next_block
        next_block += (len(rec) + pad) // block
        return at

    texts = [fixed(f + " " + l + " " + c, 24) for f in FIRST for l in LAST[:4] for c in CITY[:4]]
    with open(os.path.join(folder, "WIDE.DBF"), "wb") as f:
        f.write(hdr)
        chunk = []
        for i in range(rows):
            parts = [b" "]
            for col, (name, t, length, dec) in enumerate(fields):
                if t == "I":
                    v = i + 1 if name == "ID" else rng.randint(-2 ** 31, 2 ** 31 - 1)
                    parts.append(struct.pack("<i", v))
                elif t == "C":
                    parts.append(fixed("K%09d" % i, 12) if name == "CODE" else texts[(i * (col + 3)) % len(texts)])
                elif t == "N":
                    parts.append(num(rng.uniform(-1e6, 1e6), length, dec))
                elif t == "B":
                    parts.append(struct.pack("<d", rng.uniform(-1e9, 1e9)))
                elif t == "Y":
                    parts.append(struct.pack("<q", rng.randint(-10 ** 12, 10 ** 12)))
                elif t == "T":
                    parts.append(struct.pack("<ii", 2447893 + rng.randint(0, 13000),
                                             0 if i % 5 == 0 else rng.randint(0, 86399) * 1000))
                elif t == "D":
                    parts.append(dbase_date(rng))
                elif t == "L":
                    parts.append(b"T" if rng.random() < 0.5 else b"F")
                elif t == "M":
                    # Two rows of three carry a memo; the rest leave the block empty.
                    at = put_memo(pool[(i + col) % len(pool)]) if (i + col) % 3 else 0
                    parts.append(struct.pack("<I", at))
            rec = b"".join(parts)
            assert len(rec) == reclen
            chunk.append(rec)
            if len(chunk) == 5000:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))
        f.write(b"\x1a")
    memo.seek(0)
    memo.write(struct.pack(">I", next_block))
    memo.close()


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("narrow", "wide"):
        sys.exit(__doc__)
    kind, folder = sys.argv[1], sys.argv[2]
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else (1000000 if kind == "narrow" else 200000)
    os.makedirs(folder, exist_ok=True)
    (write_narrow if kind == "narrow" else write_wide)(folder, rows)


if __name__ == "__main__":
    main()
