#!/usr/bin/env python3
"""Prints what qpdf reads of the viewports, measures and point data of PDF
files, one line each, in a form two files can be compared by. Values that
mean the default are written as the default; numbers are rounded to four
places.

  viewport P N bbox=[..] name=.. measure=.. ptdata=..
                                        every viewport of page P
  form P NAME measure=..                the /Measure of each form XObject
                                        of page P's resources

Reads one path a line from standard input and prints "file PATH" before the
lines of each ("file PATH error" when qpdf cannot read it).
"""
import json
import sys

import qpdf_objects


def facts(path):
    data = qpdf_objects.load(path, "qpdf", "pages")
    if data is None:
        print("file", path, "error")
        return
    objects = data["qpdf"][1]
    print("file", path)
    get = qpdf_objects.resolver(objects)

    def text(node):
        node = get(node)
        if isinstance(node, str) and node[:2] in ("u:", "b:"):
            return node[2:]
        return None

    def num(node):
        node = get(node)
        return round(float(node), 4) if isinstance(node, (int, float)) else None

    def nums(node):
        node = get(node)
        if not isinstance(node, list):
            return []
        out = []
        for e in node:
            e = get(e)
            out.append(nums(e) if isinstance(e, list) else num(e))
        return out

    def number_format(node):
        node = get(node) or {}
        return {"C": num(node.get("/C")), "D": num(node.get("/D")) or 16.0, "F": get(node.get("/F")) or "/D",
                "FD": bool(get(node.get("/FD"))), "O": get(node.get("/O")) or "/S",
                "PS": text(node.get("/PS")), "RD": text(node.get("/RD")), "RT": text(node.get("/RT")),
                "SS": text(node.get("/SS")), "U": text(node.get("/U"))}

    def formats(node):
        node = get(node)
        if isinstance(node, dict):
            node = [node]
        return [number_format(e) for e in node] if isinstance(node, list) else []

    def coord_system(node):
        node = get(node)
        if not isinstance(node, dict):
            return None
        return {"Type": get(node.get("/Type")), "EPSG": num(node.get("/EPSG")),
                "WKT": None if num(node.get("/EPSG")) else text(node.get("/WKT"))}

    def measure(node):
        node = get(node)
        if not isinstance(node, dict):
            return None
        if get(node.get("/Subtype")) == "/GEO":
            return {"GEO": True, "Bounds": nums(node.get("/Bounds")), "GCS": coord_system(node.get("/GCS")),
                    "DCS": coord_system(node.get("/DCS")), "GPTS": nums(node.get("/GPTS")),
                    "LPTS": nums(node.get("/LPTS")), "PDU": get(node.get("/PDU"))}
        out = {"R": text(node.get("/R")), "CYX": num(node.get("/CYX")) or 0.0,
               "O": nums(node.get("/O")) or [0.0, 0.0]}
        for key in ("A", "D", "X", "S", "T", "Y"):
            out[key] = formats(node.get("/" + key))
        return out

    def ptdata(node):
        node = get(node)
        if not isinstance(node, dict):
            return None
        return {"Names": get(node.get("/Names")), "XPTS": nums(node.get("/XPTS"))}

    def dump(value):
        return json.dumps(value, sort_keys=True)

    for number, page in enumerate(data["pages"], 1):
        pdict = get(page["object"]) or {}
        viewports = get(pdict.get("/VP"))
        for index, vp in enumerate(viewports if isinstance(viewports, list) else []):
            vp = get(vp) or {}
            print("viewport", number, index, "bbox=" + dump(nums(vp.get("/BBox"))), "name=" + dump(text(vp.get("/Name"))),
                  "measure=" + dump(measure(vp.get("/Measure"))), "ptdata=" + dump(ptdata(vp.get("/PtData"))))
        resources = get(pdict.get("/Resources")) or {}
        xobjects = get(resources.get("/XObject")) or {}
        for name in sorted(xobjects):
            form = get(xobjects[name]) or {}
            if form.get("/Measure") is not None:
                print("form", number, name, "measure=" + dump(measure(form.get("/Measure"))))


for line in sys.stdin:
    line = line.strip()
    if line:
        facts(line)
