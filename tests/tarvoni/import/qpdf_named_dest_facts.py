#!/usr/bin/env python3
"""Prints the named destinations qpdf reads in a document, one line each,
after a line with their number:

  count N
  named PAGE TYPE A B C D NAME

for every name of the catalog's /Dests and the destination name tree (a
name both hold counts once, the /Dests entry first). PAGE is the 1-based
page of the file it leads to (0 for none; an integer page is the 0-based
page number of the file), TYPE the index of its fit name in /XYZ /Fit /FitH
/FitV /FitR /FitB /FitBH /FitBV, A to D its first four parameters (null as
0, %g), NAME the name as UTF-8. A name or string as a destination names
another one (followed 32 times at most).

Reads one path a line from standard input and prints "file PATH" before the
lines of each ("file PATH error" when qpdf cannot read it without warnings).
"""
import sys

from qpdf_objects import load, resolver

FITS = ["/XYZ", "/Fit", "/FitH", "/FitV", "/FitR", "/FitB", "/FitBH", "/FitBV"]


def text(node):
    if isinstance(node, str) and node.startswith("u:"):
        return node[2:]
    if isinstance(node, str) and node.startswith("b:"):
        return bytes.fromhex(node[2:]).decode("latin-1")
    return None


def facts(path):
    doc = load(path, "qpdf", "pages", clean=True)
    if doc is None:
        print("file", path, "error")
        return
    print("file", path)
    objects = doc["qpdf"][1]
    get = resolver(objects)
    pages = {p["object"]: i + 1 for i, p in enumerate(doc["pages"])}
    root = get(objects["trailer"]["value"].get("/Root"))
    root = root if isinstance(root, dict) else {}

    table = {}
    order = []

    def add(name, value):
        if name not in table:
            table[name] = value
            order.append(name)

    dests = get(root.get("/Dests"))
    for key, value in (dests if isinstance(dests, dict) else {}).items():
        add(key[1:], value)

    def walk(node, seen, depth):
        ref = node
        node = get(node)
        if not isinstance(node, dict) or depth > 64 or (isinstance(ref, str) and ref in seen):
            return
        if isinstance(ref, str):
            seen.add(ref)
        kids = get(node.get("/Kids"))
        for kid in kids if isinstance(kids, list) else []:
            walk(kid, seen, depth + 1)
        pairs = get(node.get("/Names"))
        pairs = pairs if isinstance(pairs, list) else []
        for i in range(0, len(pairs) - 1, 2):
            name = text(get(pairs[i]))
            if name is not None:
                add(name, pairs[i + 1])

    names = get(root.get("/Names"))
    if isinstance(names, dict):
        walk(names.get("/Dests"), set(), 0)

    def resolve(value, depth):
        value = get(value)
        if isinstance(value, dict):
            value = get(value.get("/D"))
            if isinstance(value, dict):
                return None
        if isinstance(value, str) and (value.startswith("/") or text(value) is not None):
            name = value[1:] if value.startswith("/") else text(value)
            if depth >= 32 or name not in table:
                return None
            return resolve(table[name], depth + 1)
        if not isinstance(value, list) or not value:
            return None
        first = get(value[0]) if not (isinstance(value[0], str) and value[0].endswith(" R")) else value[0]
        if isinstance(first, (int, float)) and not isinstance(first, bool):
            page = int(first) + 1 if 0 <= first < len(pages) else 0
        else:
            page = pages.get(first, 0)
        if not page:
            return None
        fit = get(value[1]) if len(value) > 1 else None
        kind = FITS.index(fit) if fit in FITS else 0
        numbers = []
        # Parameters follow any fit name, as the engine reads them.
        for v in value[2:6] if isinstance(fit, str) and fit.startswith("/") else []:
            v = get(v)
            numbers.append(float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else 0.0)
        numbers += [0.0] * (4 - len(numbers))
        return page, kind, numbers

    print("count", len(order))
    for name in order:
        found = resolve(table[name], 0)
        page, kind, numbers = found if found else (0, 0, [0.0] * 4)
        print("named", page, kind, " ".join("%g" % n for n in numbers), name)


for line in sys.stdin:
    if line.strip():
        facts(line.strip())
