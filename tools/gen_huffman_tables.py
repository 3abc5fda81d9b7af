#!/usr/bin/env python3
"""Writes decoder/layer3_huffman_tables.h from the Layer III Huffman code lists in huffman.txt.

usage: gen_huffman_tables.py HUFFMAN_TXT OUTPUT_H

Each code becomes one 32-bit entry: the codeword left-aligned from bit 31, its length in bits 8-12
and the value in bits 0-7 (x in 4-7 and y in 0-3; for the quadruple tables v, w, x, y in bits
7, 6, 5, 4). The entries of a list are sorted by value, so the matching entry for an input word is
the largest entry not above it.

The decoder reads the codes through lookup trees built from the same lists: a first level indexed
by the first FIRST_BITS input bits (fewer for short codes) and, where a codeword is longer,
subtables indexed by up to SUB_BITS further bits. Each tree entry is 16 bits: a leaf holds the
codeword's whole length in bits 8-12 and its value in bits 0-7; a node has bit 15 set, the width
of its subtable less one in bits 13-14 and the subtable's place from the start of the tree in
bits 0-12.

A second tree per table reads each codeword together with the sign bits of its non-zero values,
so most pairs and every quadruple come out of one lookup with their signs (see the leaves in the
header's HuffmanTable); its first level is indexed by up to SIGNED_FIRST_BITS input bits.
"""
import sys


def parse(path):
    tables = {}
    current = None
    for raw in open(path, encoding="ascii"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        parts = line.split()
        if parts[0] == "table":
            number = int(parts[1])
            current = {"linbits": int(parts[3]), "codes": [], "same": None}
            tables[number] = current
        elif parts[0] == "same-as":
            current["same"] = int(parts[1])
        else:
            bits = parts[0]
            if number >= 32:
                value = int(parts[1]) << 4
            else:
                value = (int(parts[1]) << 4) | int(parts[2])
            current["codes"].append((bits, value))
    return tables


def entry(bits, value):
    length = len(bits)
    code = int(bits, 2) << (32 - length) if length else 0
    return code | (length << 8) | value


FIRST_BITS = 10
SIGNED_FIRST_BITS = 12  # most codes of the larger tables with their signs in one lookup
SUB_BITS = 4


def build_tree(codes, width, out):
    """Appends the subtable of the (remaining bits, leaf entry) codes, width bits wide, to out."""
    base = len(out)
    out.extend([None] * (1 << width))
    longer = {}
    for bits, value in codes:
        if len(bits) <= width:
            first = int(bits, 2) << (width - len(bits)) if bits else 0
            for k in range(1 << (width - len(bits))):
                out[base + first + k] = value
        else:
            longer.setdefault(int(bits[:width], 2), []).append((bits[width:], value))
    for index, group in sorted(longer.items()):
        sub = min(max(len(b) for b, _ in group), SUB_BITS)
        place = build_tree(group, sub, out)
        if place > 0x1FFF:
            sys.exit("lookup tree too large")
        out[base + index] = 0x8000 | ((sub - 1) << 13) | place
    return base


def tree_of(leaves, first_bits=FIRST_BITS):
    """The lookup tree of (bits, leaf entry) codes; returns (first-level width, entries)."""
    width = min(max(len(b) for b, _ in leaves), first_bits)
    out = []
    build_tree(leaves, width, out)
    if any(e is None for e in out):
        sys.exit("incomplete code")
    return width, out


def tree(codes):
    """The lookup tree of a code list of (bits, value): leaves length << 8 | value."""
    if not codes:  # table 0: one bit looked at, nothing taken
        return 1, [0, 0]
    return tree_of([(bits, (len(bits) << 8) | value) for bits, value in codes])


def with_signs(codes, quad, escapes):
    """Each code followed by every choice of the sign bits of its non-zero values."""
    out = []
    for bits, value in codes:
        values = [(value >> s) & 1 for s in (7, 6, 5, 4)] if quad else [value >> 4, value & 15]
        if escapes and 15 in values:
            out.append((bits, 0))  # linbits come before the sign: no signed leaf
            continue
        nonzero = [i for i, v in enumerate(values) if v]
        for signs in range(1 << len(nonzero)):
            signed = list(values)
            sign_bits = ""
            for j, i in enumerate(nonzero):
                negative = (signs >> (len(nonzero) - 1 - j)) & 1
                sign_bits += "1" if negative else "0"
                if negative:
                    signed[i] = -signed[i]
            full = bits + sign_bits
            if quad:
                e = (len(full) << 8) | sum((v & 3) << (6 - 2 * i) for i, v in enumerate(signed))
            else:
                e = (len(full) << 10) | ((signed[0] & 31) << 5) | (signed[1] & 31)
            out.append((full, e))
    return out


def signed_tree(codes, quad, escapes):
    """The lookup tree of the codes with their sign bits: see the header's comment."""
    if not codes:
        return 1, [0, 0]
    return tree_of(with_signs(codes, quad, escapes), SIGNED_FIRST_BITS)


def main():
    src, out = sys.argv[1], sys.argv[2]
    tables = parse(src)
    if sorted(tables) != list(range(34)):
        sys.exit("huffman.txt: expected tables 0..33")
    lists = {}  # list owner -> sorted entries
    owner = {}
    for n in range(34):
        t = tables[n]
        if t["same"] is not None:
            owner[n] = t["same"]
        elif n in (4, 14):
            owner[n] = n + 1  # undefined in the standard: use 5 and 15 without linbits
        elif n == 0:
            owner[n] = 0
            lists[0] = [0]  # matches any input without consuming bits
        else:
            owner[n] = n
            lists[n] = sorted(entry(b, v) for b, v in t["codes"])
    trees = {n: tree(tables[n]["codes"] if n else []) for n in lists}
    linbits = [0 if n in (4, 14) else tables[n]["linbits"] for n in range(34)]
    signed = {n: signed_tree(tables[n]["codes"] if n else [], n >= 32, linbits[n] != 0)
              for n in lists}

    w = []
    w.append("// Generated by tools/gen_huffman_tables.py from huffman.txt; do not edit.")
    w.append("// Layer III Huffman code lists: codeword left-aligned from bit 31, length in bits 8-12,")
    w.append("// value in bits 0-7 (x << 4 | y, or the quadruple flags v w x y in bits 7..4), sorted;")
    w.append("// and the lookup trees the decoder reads them through (see the generator).")
    w.append("// clang-format off")
    w.append("#pragma once")
    w.append("")
    w.append("#include <cstdint>")
    w.append("")
    w.append("namespace plovex {")
    w.append("")
    for n in sorted(lists):
        es = lists[n]
        w.append(f"inline constexpr uint32_t HUFFMAN_CODES_{n}[{len(es)}] = {{")
        for i in range(0, len(es), 6):
            w.append("    " + ", ".join(f"0x{e:08X}u" for e in es[i:i + 6]) + ",")
        w.append("};")
        w.append("")
        width, entries = trees[n]
        w.append(f"inline constexpr uint16_t HUFFMAN_TREE_{n}[{len(entries)}] = {{")
        for i in range(0, len(entries), 10):
            w.append("    " + ", ".join(f"0x{e:04X}" for e in entries[i:i + 10]) + ",")
        w.append("};")
        w.append("")
        width, entries = signed[n]
        w.append(f"inline constexpr uint16_t HUFFMAN_SIGNED_TREE_{n}[{len(entries)}] = {{")
        for i in range(0, len(entries), 10):
            w.append("    " + ", ".join(f"0x{e:04X}" for e in entries[i:i + 10]) + ",")
        w.append("};")
        w.append("")
    w.append("struct HuffmanTable {")
    w.append("  const uint32_t* codes;")
    w.append("  int32_t count;")
    w.append("  int32_t linbits;")
    w.append("  const uint16_t* tree;  // lookup tree: leaves length << 8 | value, nodes 0x8000 | ...")
    w.append("  int32_t firstBits;     // input bits indexing the tree's first level")
    w.append("  // The same codes each followed by the sign bits of its non-zero values. Pair leaves:")
    w.append("  // the length with the signs in bits 10-14, signed x in bits 5-9 and y in bits 0-4;")
    w.append("  // 0 for a code with an escaped 15 (its linbits come before its sign). Quadruple leaves:")
    w.append("  // the length in bits 8-11, signed v w x y two bits each from bit 7 down.")
    w.append("  const uint16_t* signedTree;")
    w.append("  int32_t signedFirstBits;")
    w.append("};")
    w.append("")
    w.append("// Tables 0..31 of the standard, then the quadruple tables A and B as 32 and 33.")
    w.append("inline constexpr HuffmanTable HUFFMAN_TABLES[34] = {")
    for n in range(34):
        o = owner[n]
        es = lists[o]
        width = trees[o][0]
        swidth = signed[o][0]
        w.append(f"    {{HUFFMAN_CODES_{o}, {len(es)}, {linbits[n]}, HUFFMAN_TREE_{o}, {width},")
        w.append(f"     HUFFMAN_SIGNED_TREE_{o}, {swidth}}},  // {n}")
    w.append("};")
    w.append("")
    w.append("}  // namespace plovex")
    w.append("// clang-format on")
    open(out, "w", encoding="ascii").write("\n".join(w) + "\n")


if __name__ == "__main__":
    main()
