#!/usr/bin/env python3
"""Prints what qpdf reads of the logical structure (tags) of PDF files, one
line each, in a form two files can be compared by:

  marked BOOL                  /MarkInfo /Marked of the catalog
  elements N                   structure elements reached from the root's /K
  types S1 S2 ...              their /S, in the order of the tree
  pages P1 P2 ...              the page number each element's /Pg leads to
                               (0 without /Pg, "x" for a /Pg that is no page)
  rolemap JSON / classmap K..  the root's role map and the class names
  ids ID1 ID2 ...              the keys of the ID tree
  parents K1 K2 ...            the keys of the parent tree
  structparents N1 N2 ...      each page's /StructParents (-1 without)
  annots N1 N2 ...             each annotation's /StructParent (-1 without)

Reads one path a line from standard input and prints "file PATH" before the
lines of each ("file PATH error" when qpdf cannot read it).
"""
import json
import subprocess
import sys


def facts(path):
    run = subprocess.run(["qpdf", "--json", "--json-key=qpdf", "--json-key=pages", path],
                         capture_output=True, check=False)
    if run.returncode not in (0, 3):
        print("file", path, "error")
        return
    data = json.loads(run.stdout)
    objects = data["qpdf"][1]
    print("file", path)

    def get(node):
        for _ in range(20):
            if not (isinstance(node, str) and node.endswith(" R")):
                return node
            entry = objects.get("obj:" + node)
            if entry is None:
                return None
            node = entry["stream"]["dict"] if "stream" in entry else entry.get("value")
        return None

    pages = [p.get("object") for p in data.get("pages", [])]
    root = get(objects["trailer"]["value"].get("/Root"))
    root = root if isinstance(root, dict) else {}
    mark = get(root.get("/MarkInfo"))
    print("marked", bool(isinstance(mark, dict) and get(mark.get("/Marked")) is True))
    tree = get(root.get("/StructTreeRoot"))
    if isinstance(tree, dict):
        types, where, seen = [], [], set()

        def walk(node, depth):
            if depth > 200:
                return
            key = node if isinstance(node, str) and node.endswith(" R") else None
            if key is not None:
                if key in seen:
                    return
                seen.add(key)
            value = get(node)
            if isinstance(value, list):
                for kid in value:
                    walk(kid, depth + 1)
                return
            if not isinstance(value, dict) or "/S" not in value:
                return
            types.append(str(get(value.get("/S"))))
            pg = value.get("/Pg")
            if pg is None:
                where.append("0")
            else:
                where.append(str(pages.index(pg) + 1) if pg in pages else "x")
            walk(value.get("/K"), depth + 1)

        walk(tree.get("/K"), 0)
        print("elements", len(types))
        print("types", *types)
        print("pages", *where)
        role = get(tree.get("/RoleMap"))
        print("rolemap", json.dumps(role if isinstance(role, dict) else None, sort_keys=True))
        classes = get(tree.get("/ClassMap"))
        print("classmap", *sorted(classes) if isinstance(classes, dict) else [])

        def tree_keys(node, key, depth=0):
            node = get(node)
            if not isinstance(node, dict) or depth > 30:
                return []
            out = []
            pairs = get(node.get(key))
            if isinstance(pairs, list):
                out += [str(get(k)) for k in pairs[0::2]]
            for kid in get(node.get("/Kids")) or []:
                out += tree_keys(kid, key, depth + 1)
            return out

        print("ids", *tree_keys(tree.get("/IDTree"), "/Names"))
        print("parents", *tree_keys(tree.get("/ParentTree"), "/Nums"))
    numbers, annots = [], []
    for page in pages:
        value = get(page)
        value = value if isinstance(value, dict) else {}
        numbers.append(str(value.get("/StructParents", -1)))
        for annot in get(value.get("/Annots")) or []:
            annot = get(annot)
            if isinstance(annot, dict):
                annots.append(str(annot.get("/StructParent", -1)))
    if isinstance(tree, dict):
        print("structparents", *numbers)
        print("annots", *annots)


def main():
    for line in sys.stdin:
        path = line.rstrip("\n")
        if path:
            facts(path)


main()
