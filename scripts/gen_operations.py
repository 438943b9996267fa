#!/usr/bin/env python3
"""Writes source/tarvoni/api/pdf_operations.inc, the slot-ordered list of the
engine interface, from a plain list 'slot name area convention' given on
standard input. Run once when the list is first made; afterwards the .inc file
is edited by hand as operations are built."""
import sys

rows = []
for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    slot, name, area, conv = line.split()
    rows.append((int(slot), name, area, conv))

out = sys.stdout
out.write("// The operations of the engine interface in slot order (slots 0 and 1 are\n"
          "// the destructors). Every line is one slot:\n"
          "//   PDF_PLACEHOLDER(slot, name, area, flat convention)\n"
          "//       an operation that is not built yet; it reports that it is not\n"
          "//       available and returns the failure of its convention.\n"
          "// Built operations replace their placeholder line in place so that every\n"
          "// operation keeps its slot. Flat conventions: s success flag, v value,\n"
          "// d double, b 8-bit boolean, h 16-bit value, m value with -1 for a null\n"
          "// handle, p page-text step, n no result, x no flat entry of its own.\n")
for slot, name, area, conv in rows:
    out.write(f"PDF_PLACEHOLDER({slot}, {name}, {area}, {conv})\n")
