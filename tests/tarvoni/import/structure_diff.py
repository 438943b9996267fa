#!/usr/bin/env python3
"""Lists what a source PDF has and an output PDF lacks, structurally: walks
both from the catalog and from each page and collects, for every dictionary
reached, a feature line per key (the path of keys that leads to it, object
numbers aside, and the key), plus the kind of every action (/S), the subtype
of every annotation, the name and type of every form field and every output
intent. Prints each feature the source holds more often than the output, one
line each, as "COUNT FEATURE".

    structure_diff.py SOURCE OUTPUT [PASSWORD]

Paths name dictionary keys; arrays are transparent (pages are "page N"), the
names of resources are "*" (the writer may rename them), and the walk does
not follow the keys that lead back up or across (/Parent, /P, /Prev, /Last,
/Next of outlines, /Dest and /D pages, /Pg). Stream data and the keys that
only say how it is stored (/Length, /Filter, /DecodeParms, /DL) are not
compared.
"""
import collections
import sys

import pikepdf

MAX_DEPTH = 14
MAX_NODES = 200000
SKIP_KEYS = {"/Parent", "/P", "/Prev", "/Last", "/Pg", "/Length", "/Filter", "/DecodeParms", "/DL",
             "/ParentTree", "/ParentTreeNextKey", "/IDTree"}
# Keys whose value is the default a reader assumes when the key is absent.
DEFAULTS = {"/Rotate": [0], "/FormType": [1], "/Matrix": [[1, 0, 0, 1, 0, 0]]}
# Keys no reader needs (procedure sets are obsolete since PDF 1.4).
OBSOLETE = {"/ProcSet"}
RESOURCE_CATEGORIES = {"/Font", "/XObject", "/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/Properties"}


def signed_widget(obj):
    """A widget of a signature field that carries a signature (its own /V or
    its field's, with signature bytes in /Contents)."""
    if obj.get("/Subtype") != "/Widget":
        return False
    value = obj.get("/V")
    if value is None and isinstance(obj.get("/Parent"), pikepdf.Dictionary):
        value = obj["/Parent"].get("/V")
    if not isinstance(value, pikepdf.Dictionary):
        return False
    contents = value.get("/Contents")
    return isinstance(contents, pikepdf.String) and len(bytes(contents)) > 0


def plain(value):
    """A number or an array of numbers as Python values, else None."""
    try:
        if isinstance(value, pikepdf.Array):
            return [float(v) for v in value]
        return float(value)
    except (TypeError, ValueError):
        return None


class Walker:
    def __init__(self):
        self.features = collections.Counter()
        self.nodes = 0

    def add(self, feature):
        self.features[feature] += 1

    def walk(self, obj, path, depth, stack):
        if depth > MAX_DEPTH or self.nodes > MAX_NODES:
            return
        self.nodes += 1
        if not isinstance(obj, pikepdf.Object):
            return
        ident = obj.objgen if obj.is_indirect else None
        if ident and ident in stack:
            return
        if ident:
            stack = stack | {ident}
        if isinstance(obj, pikepdf.Array):
            # Arrays are transparent: one value and an array of one are alike.
            for element in obj:
                self.walk(element, path, depth + 1, stack)
            return
        if not isinstance(obj, (pikepdf.Dictionary, pikepdf.Stream)):
            return
        # Pages are walked from the page list, not through references.
        if obj.get("/Type") in ("/Page", "/Pages") and depth > 0:
            return
        if "/S" in obj and isinstance(obj.get("/S"), pikepdf.Name) and path.split("/")[-1] in (
                "A", "OpenAction", "Next", "U", "D", "E", "X", "Fo", "Bl", "PV", "PI", "PO", "PC", "O",
                "C", "K", "F", "V", "WC", "WS", "DS", "WP", "DP", "NA", "PA") and ("/Type" not in obj
                                                                                 or obj["/Type"] == "/Action"):
            self.add("action %s %s" % (path, obj["/S"]))
        if "/Subtype" in obj and path.endswith("/Annots"):
            # A signature is bound to the bytes of its file: an importer
            # leaves signed fields out, so they are named apart and their
            # keys are not compared.
            if signed_widget(obj):
                self.add("annotation %s /Widget of a signed signature" % path)
                return
            self.add("annotation %s %s" % (path, obj["/Subtype"]))
        # A bookmark's or link's destination and a go-to action leading to it
        # are alike: both count as its destination.
        goto = (("/Title" in obj or obj.get("/Subtype") == "/Link") and isinstance(obj.get("/A"), pikepdf.Dictionary)
                and obj["/A"].get("/S") == "/GoTo")
        if goto:
            self.add("key %s /Dest" % path)
        for key in sorted(obj.keys()):
            if key in SKIP_KEYS or key in OBSOLETE:
                continue
            value = obj[key]
            if key == "/A" and goto:
                continue
            if key in DEFAULTS and plain(value) in DEFAULTS[key]:
                continue
            self.add("key %s %s" % (path, key))
            sub = path + key
            if path.endswith("/Resources") and key in RESOURCE_CATEGORIES and isinstance(value, pikepdf.Dictionary):
                for name in sorted(value.keys()):
                    self.walk(value[name], sub + "/*", depth + 2, stack)
                continue
            # Outline siblings are reached from their parent's /First one by
            # one; the walk follows /Next there as a list, not as nesting.
            if key == "/Next" and "/Title" in obj:
                continue
            if key in ("/Dest", "/D") and isinstance(value, pikepdf.Array):
                continue
            self.walk(value, sub, depth + 1, stack)

    def outline(self, item, path, depth):
        seen = set()
        while item is not None and depth < MAX_DEPTH and len(seen) < 100000:
            ident = item.objgen if item.is_indirect else id(item)
            if ident in seen:
                break
            seen.add(ident)
            self.walk(item, path, 1, frozenset())
            if "/First" in item:
                self.outline(item["/First"], path + "/First", depth + 1)
            item = item.get("/Next")

    def fields(self, field, prefix, depth, stack):
        if depth > 32:
            return
        ident = field.objgen if field.is_indirect else None
        if ident in stack:
            return
        stack = stack | {ident}
        name = prefix + (str(field["/T"]) if "/T" in field else "")
        if "/T" in field:
            self.add("field %s %s" % (name, field.get("/FT", "-")))
        for kid in field.get("/Kids", []):
            self.fields(kid, name + "." if "/T" in field else prefix, depth + 1, stack)


def features(path, password=""):
    pdf = pikepdf.open(path, password=password)
    w = Walker()
    root = pdf.Root
    for key in sorted(root.keys()):
        if key in ("/Pages", "/Type", "/Outlines"):
            continue
        w.add("key /Root %s" % key)
        w.walk(root[key], "/Root" + key, 1, frozenset())
    if "/Outlines" in root:
        w.add("key /Root /Outlines")
        if "/First" in root["/Outlines"]:
            w.outline(root["/Outlines"]["/First"], "/Root/Outlines/First", 0)
    for intent in root.get("/OutputIntents", []):
        w.add("outputintent %s %s" % (intent.get("/S"), intent.get("/OutputConditionIdentifier")))
    form = root.get("/AcroForm")
    if form is not None:
        for field in form.get("/Fields", []):
            w.fields(field, "", 0, frozenset())
    for number, page in enumerate(pdf.pages, 1):
        w.walk(page.obj, "page %d" % number, 0, frozenset())
    return w.features


def main():
    source, output = sys.argv[1], sys.argv[2]
    password = sys.argv[3] if len(sys.argv) > 3 else ""
    have = features(source, password)
    got = features(output)
    for feature in sorted(have):
        missing = have[feature] - got.get(feature, 0)
        if missing > 0:
            print("%d %s" % (missing, feature))


if __name__ == "__main__":
    main()
