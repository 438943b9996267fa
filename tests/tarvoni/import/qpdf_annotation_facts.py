#!/usr/bin/env python3
"""Prints what qpdf reads of a document's annotations and form, one line
each, in a form two files can be compared by:

  annot PAGE SUBTYPE RECT AP POPUP IRT CONTENTS
                          every annotation of every page (1-based) in the
                          order of the page's /Annots: its subtype, its
                          rectangle rounded to 0.1, "ap" when it has a
                          normal appearance (else -), the subtype of its
                          pop-up and of the annotation it replies to (- for
                          none) and its contents
  field NAME TYPE VALUE   every terminal form field by its full name

Reads one path a line from standard input and prints "file PATH" before the
lines of each ("file PATH error" when qpdf cannot read it).
"""
import json
import subprocess
import sys


def facts(path):
    run = subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=False)
    if run.returncode not in (0, 3):
        print("file", path, "error")
        return
    print("file", path)
    doc = json.loads(run.stdout)
    objects = doc["qpdf"][1]

    def value(node, depth=0):
        if isinstance(node, str) and node.endswith(" R") and depth < 50:
            entry = objects.get("obj:" + node)
            if entry is None:
                return None
            if "stream" in entry:
                return entry["stream"]["dict"]
            return value(entry.get("value"), depth + 1)
        return node

    def text(node):
        node = value(node)
        if isinstance(node, str) and (node.startswith("u:") or node.startswith("b:")):
            return node[2:] if node.startswith("u:") else node
        return "" if node is None else str(node)

    def number(n):
        n = value(n)
        return round(float(n), 1) if isinstance(n, (int, float)) else 0.0

    def subtype(node):
        node = value(node)
        if not isinstance(node, dict):
            return "-"
        return str(value(node.get("/Subtype"))).lstrip("/")

    for index, page in enumerate(doc["pages"]):
        pdict = value(page["object"]) or {}
        annots = value(pdict.get("/Annots")) or []
        for ref in annots if isinstance(annots, list) else []:
            annot = value(ref)
            if not isinstance(annot, dict):
                continue
            rect = value(annot.get("/Rect")) or []
            rect = [number(v) for v in rect] if isinstance(rect, list) and len(rect) == 4 else []
            if rect:
                rect = [min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3])]
            ap = value(annot.get("/AP"))
            has_ap = "ap" if isinstance(ap, dict) and ap.get("/N") is not None else "-"
            contents = text(annot.get("/Contents")).replace("\n", " ").replace("\r", " ")
            print("annot", index + 1, subtype(annot), ",".join("%g" % v for v in rect) or "-", has_ap,
                  subtype(annot.get("/Popup")), subtype(annot.get("/IRT")), contents)
    for field in doc.get("acroform", {}).get("fields", []):
        if field.get("fieldtype") is None:
            continue
        val = field.get("value")
        # A list of one value is that value.
        if isinstance(val, list) and len(val) == 1:
            val = val[0]
        val = text(val) if val is not None else ""
        print("field", field.get("fullname", ""), field.get("fieldtype"), val)


for line in sys.stdin:
    path = line.rstrip("\n")
    if path:
        facts(path)
