#!/usr/bin/python3
"""Walks the structure tree of a PDF and checks it against the annotations
of its pages. Prints one line per annotation ("Subtype S-of-element") in
page order, then one line per fault found:
  missing: an annotation (not a pop-up) no object reference leads to
  twice: an annotation referenced more than once
  parent: /StructParent whose parent-tree entry is not the element holding it
  nokey: an annotation in the tree without /StructParent
  idtree: an element /ID the ID tree does not lead back to
Usage: struct_annots.py file.pdf"""
import sys

import pikepdf


def tree_entries(node, key, convert, out, depth=0):
    """The leaves of a number tree (key "/Nums") or name tree ("/Names")."""
    if depth > 32:
        return
    if key in node:
        pairs = node[key]
        for i in range(0, len(pairs) - 1, 2):
            out[convert(pairs[i])] = pairs[i + 1]
    for kid in node.get("/Kids", []):
        tree_entries(kid, key, convert, out, depth + 1)


def main(path):
    pdf = pikepdf.open(path)
    root = pdf.Root.get("/StructTreeRoot")
    if root is None:
        print("no structure tree")
        return
    found = {}  # annotation objgen -> list of elements holding it
    ids = []

    def walk(elem, depth):
        if depth > 64:
            return
        if "/ID" in elem:
            ids.append((bytes(elem.ID), elem.objgen))
        kids = elem.get("/K")
        if kids is None:
            return
        if not isinstance(kids, pikepdf.Array):
            kids = [kids]
        for kid in kids:
            if not isinstance(kid, pikepdf.Dictionary):
                continue
            if kid.get("/Type") == "/OBJR":
                found.setdefault(kid.Obj.objgen, []).append(elem)
            elif kid.get("/Type") != "/MCR":
                walk(kid, depth + 1)

    walk(root, 0)
    parents = {}
    if "/ParentTree" in root:
        tree_entries(root.ParentTree, "/Nums", int, parents)
    faults = []
    for page in pdf.pages:
        for annot in page.obj.get("/Annots", []):
            if annot.get("/Subtype") == "/Popup":
                continue
            holders = found.pop(annot.objgen, [])
            s = str(holders[0].S)[1:] if holders else "-"
            print(f"{str(annot.Subtype)[1:]} {s}")
            if not holders:
                faults.append(f"missing: {annot.objgen}")
                continue
            if len(holders) > 1:
                faults.append(f"twice: {annot.objgen}")
            if "/StructParent" not in annot:
                faults.append(f"nokey: {annot.objgen}")
            elif parents.get(int(annot.StructParent)) is None or \
                    parents[int(annot.StructParent)].objgen != holders[0].objgen:
                faults.append(f"parent: {annot.objgen}")
    for objgen in found:
        faults.append(f"not on a page: {objgen}")
    if ids:
        tree = {}
        if "/IDTree" in root:
            tree_entries(root.IDTree, "/Names", bytes, tree)
        for key, objgen in ids:
            if key not in tree or tree[key].objgen != objgen:
                faults.append(f"idtree: {key!r}")
    for fault in faults:
        print(fault)


if __name__ == "__main__":
    main(sys.argv[1])
