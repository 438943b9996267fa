#!/usr/bin/env python3
"""Prints what qpdf reads of the document-level catalog entries that an
import takes over, one line each, in a form two files can be compared by:

  entry KEY JSON     /Lang, /NeedsRendering, /PageLayout, /PageMode,
                     /PieceInfo, /Requirements, /SpiderInfo, /URI (its /Base)
                     and /ViewerPreferences, references replaced by what
                     they lead to, dictionary keys sorted, whole reals
                     written as integers; values that mean
                     the default (/PageMode /UseNone, false flags, an empty
                     dictionary) are left out as a reader would treat them
  print D C T S R    the print settings of the viewer preferences: duplex
                     mode, copies, pick tray by PDF size, scaling and the
                     page-range numbers (-1 for what is not set)

Reads one path a line from standard input and prints "file PATH" before the
lines of each ("file PATH error" when qpdf cannot read it).
"""
import json
import subprocess
import sys

BOOL_PREFS = ["/HideToolbar", "/HideMenubar", "/HideWindowUI", "/FitWindow", "/CenterWindow",
              "/DisplayDocTitle"]
BOXES = ["/ArtBox", "/BleedBox", "/CropBox", "/MediaBox", "/TrimBox"]
CATALOG_KEYS = ["/Lang", "/NeedsRendering", "/PageLayout", "/PageMode", "/PieceInfo", "/Requirements",
                "/SpiderInfo", "/URI", "/ViewerPreferences"]
DUPLEX = {"/Simplex": 1, "/DuplexFlipShortEdge": 2, "/DuplexFlipLongEdge": 3}


def facts(path):
    run = subprocess.run(["qpdf", "--json", "--json-key=qpdf", path], capture_output=True, check=False)
    if run.returncode not in (0, 3):
        print("file", path, "error")
        return
    print("file", path)
    objects = json.loads(run.stdout)["qpdf"][1]

    def resolve(node, depth=0, seen=()):
        if depth > 40:
            return "deep"
        if isinstance(node, str) and node.endswith(" R") and node[:1].isdigit():
            if node in seen:
                return "cycle"
            entry = objects.get("obj:" + node)
            if entry is None:
                return None
            if "stream" in entry:
                value = {k: v for k, v in entry["stream"]["dict"].items() if k != "/Length"}
                return {"stream": resolve(value, depth + 1, seen + (node,))}
            return resolve(entry.get("value"), depth + 1, seen + (node,))
        if isinstance(node, dict):
            return {k: resolve(v, depth + 1, seen) for k, v in node.items()}
        if isinstance(node, list):
            return [resolve(v, depth + 1, seen) for v in node]
        # A real with an integer value is the same number written either way.
        if isinstance(node, float) and node.is_integer():
            return int(node)
        return node

    # Only the entries compared are resolved: resolving the whole catalog
    # would walk every page and form field once per path leading to it.
    catalog = objects["trailer"]["value"].get("/Root")
    if isinstance(catalog, str):
        catalog = objects.get("obj:" + catalog, {}).get("value")
    catalog = catalog if isinstance(catalog, dict) else {}
    root = {key: resolve(catalog[key]) for key in CATALOG_KEYS if key in catalog}
    out = {}
    for key in ("/Lang", "/PieceInfo", "/SpiderInfo"):
        if key in root:
            out[key] = root[key]
    requirements = root.get("/Requirements")
    if isinstance(requirements, (dict, list)):
        out["/Requirements"] = requirements
    if root.get("/NeedsRendering") is True:
        out["/NeedsRendering"] = True
    layouts = ["/SinglePage", "/OneColumn", "/TwoColumnLeft", "/TwoColumnRight", "/TwoPageLeft", "/TwoPageRight"]
    if root.get("/PageLayout") in layouts:
        out["/PageLayout"] = root["/PageLayout"]
    if root.get("/PageMode") in ("/UseOutlines", "/UseThumbs", "/FullScreen", "/UseOC", "/UseAttachments"):
        out["/PageMode"] = root["/PageMode"]
    uri = root.get("/URI")
    if isinstance(uri, dict) and isinstance(uri.get("/Base"), str) and len(uri["/Base"]) > 2:
        out["/URI"] = uri["/Base"]

    prefs = root.get("/ViewerPreferences")
    prefs = prefs if isinstance(prefs, dict) else {}
    shown = {}
    for key in BOOL_PREFS:
        if prefs.get(key) is True:
            shown[key] = True
    if prefs.get("/NonFullScreenPageMode") in ("/UseNone", "/UseOutlines", "/UseThumbs", "/UseOC"):
        shown["/NonFullScreenPageMode"] = prefs["/NonFullScreenPageMode"]
    if "/Direction" in prefs:
        shown["/Direction"] = "/R2L" if prefs["/Direction"] == "/R2L" else "/L2R"
    for key in ("/ViewArea", "/ViewClip", "/PrintArea", "/PrintClip"):
        if prefs.get(key) in BOXES:
            shown[key] = prefs[key]
    duplex = DUPLEX.get(prefs.get("/Duplex"), 0)
    if duplex:
        shown["/Duplex"] = prefs["/Duplex"]
    copies = prefs.get("/NumCopies")
    copies = copies if isinstance(copies, int) else -1
    if 1 <= copies <= 5:
        shown["/NumCopies"] = copies
    tray = prefs.get("/PickTrayByPDFSize")
    tray = (1 if tray else 0) if isinstance(tray, bool) else -1
    if tray >= 0:
        shown["/PickTrayByPDFSize"] = tray == 1
    ranges = prefs.get("/PrintPageRange")
    ranges = [r for r in ranges if isinstance(r, int)] if isinstance(ranges, list) else []
    ranges = ranges[:len(ranges) // 2 * 2]
    if ranges:
        shown["/PrintPageRange"] = ranges
    scaling = 1 if prefs.get("/PrintScaling") == "/None" else 0
    if scaling:
        shown["/PrintScaling"] = "/None"
    enforce = prefs.get("/Enforce")
    if isinstance(enforce, list) and enforce:
        shown["/Enforce"] = [n for n in enforce if isinstance(n, str) and n.startswith("/")]
    if shown:
        out["/ViewerPreferences"] = shown

    for key in sorted(out):
        print("entry", key, json.dumps(out[key], sort_keys=True))
    print("print", duplex, copies, tray, scaling, *ranges)


def main():
    for line in sys.stdin:
        path = line.rstrip("\n")
        if path:
            facts(path)


main()
