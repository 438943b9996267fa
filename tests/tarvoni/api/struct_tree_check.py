#!/usr/bin/python3
"""Checks the structure tree (tags) of a PDF against its pages, on its own
reading of the file (pikepdf), and prints one line per fault:

  key: a page's /StructParents or an object's /StructParent that the parent
       tree does not hold, or that two pages or objects share
  entry: a parent-tree entry whose element does not hold that marked
       content on that page (or that object)
  mcid: marked content of a page's content that no element, or more than
       one, refers to; or an element referring to marked content the page
       does not have
  objr: an object reference to an annotation that is not on the page of
       its element
  twice: an element reached twice from the root

The last line counts what was checked: "elements E mcids M objrs O".
Usage: struct_tree_check.py file.pdf"""
import sys

import pikepdf


def number_tree(node, out, depth=0):
    """The leaves of a number tree, key -> value."""
    if depth > 32 or not isinstance(node, pikepdf.Dictionary):
        return
    pairs = node.get("/Nums")
    if isinstance(pairs, pikepdf.Array):
        for i in range(0, len(pairs) - 1, 2):
            out[int(pairs[i])] = pairs[i + 1]
    for kid in node.get("/Kids", []):
        number_tree(kid, out, depth + 1)


def content_mcids(page):
    """The MCIDs of the page's own content."""
    found = []
    try:
        instructions = pikepdf.parse_content_stream(page)
    except Exception:  # an unreadable content stream has no marked content to check
        return found
    for operands, operator in instructions:
        if str(operator) != "BDC" or len(operands) < 2:
            continue
        props = operands[1]
        if isinstance(props, pikepdf.Dictionary) and "/MCID" in props:
            found.append(int(props.MCID))
    return found


def main(path):
    pdf = pikepdf.open(path)
    faults = []
    root = pdf.Root.get("/StructTreeRoot")
    pages = [p.obj for p in pdf.pages]
    page_of = {p.objgen: i + 1 for i, p in enumerate(pages)}
    annot_page = {}
    for i, page in enumerate(pages):
        for annot in page.get("/Annots", []):
            if isinstance(annot, pikepdf.Dictionary) and annot.is_indirect:
                annot_page[annot.objgen] = i + 1

    # Where each marked-content reference and object reference of the tree
    # leads: (page number or form objgen, MCID) -> elements; objgen -> element.
    mcid_refs = {}
    objr_refs = {}
    seen = set()
    elements = 0

    def where(pg):
        return page_of.get(pg.objgen) if isinstance(pg, pikepdf.Dictionary) else None

    def walk(node, pg, depth):
        nonlocal elements
        if depth > 256 or not isinstance(node, pikepdf.Dictionary):
            return
        if node.is_indirect:
            if node.objgen in seen:
                faults.append(f"twice: element {node.objgen}")
                return
            seen.add(node.objgen)
        elements += 1
        pg = node.get("/Pg", pg)
        kids = node.get("/K")
        if kids is None:
            return
        if not isinstance(kids, pikepdf.Array):
            kids = [kids]
        for kid in kids:
            if isinstance(kid, int):
                mcid_refs.setdefault((where(pg), int(kid)), []).append(node)
            elif isinstance(kid, pikepdf.Dictionary) and kid.get("/Type") == "/MCR":
                place = kid.Stm.objgen if "/Stm" in kid else where(kid.get("/Pg", pg))
                mcid_refs.setdefault((place, int(kid.MCID)), []).append(node)
            elif isinstance(kid, pikepdf.Dictionary) and kid.get("/Type") == "/OBJR":
                obj = kid.get("/Obj")
                if not isinstance(obj, pikepdf.Dictionary):
                    continue
                objr_refs.setdefault(obj.objgen, []).append(node)
                if obj.get("/Type") == "/Annot" or "/Subtype" in obj and "/Rect" in obj:
                    if annot_page.get(obj.objgen) is None or annot_page[obj.objgen] != where(kid.get("/Pg", pg)):
                        faults.append(f"objr: annotation {obj.objgen} is not on the page of element {node.objgen}")
            else:
                walk(kid, pg, depth + 1)

    if isinstance(root, pikepdf.Dictionary):
        kids = root.get("/K")
        for kid in kids if isinstance(kids, pikepdf.Array) else ([kids] if kids is not None else []):
            walk(kid, None, 0)

    for key, holders in mcid_refs.items():
        if len(holders) > 1:
            faults.append(f"mcid: {key[1]} of {key[0]} is referred to by {len(holders)} elements")

    parents = {}
    if isinstance(root, pikepdf.Dictionary) and "/ParentTree" in root:
        number_tree(root.ParentTree, parents)

    keys = {}

    def claim(key, owner):
        if key in keys:
            faults.append(f"key: {key} of {owner} is also the key of {keys[key]}")
        keys[key] = owner
        if key not in parents:
            faults.append(f"key: {key} of {owner} is not in the parent tree")
            return None
        return parents[key]

    # Pages: every MCID of the content has one element, and the page's
    # parent-tree array leads to the element holding each MCID.
    for number, page in enumerate(pages, 1):
        used = content_mcids(page)
        for mcid in used:
            if isinstance(root, pikepdf.Dictionary) and (number, mcid) not in mcid_refs:
                faults.append(f"mcid: {mcid} of page {number} has no element")
        if "/StructParents" not in page:
            continue
        entry = claim(int(page.StructParents), f"page {number}")
        if not isinstance(entry, pikepdf.Array):
            if entry is not None:
                faults.append(f"entry: the key of page {number} leads to no array")
            continue
        for mcid, element in enumerate(entry):
            if not isinstance(element, pikepdf.Dictionary):
                continue
            holders = mcid_refs.get((number, mcid), [])
            if not any(h.objgen == element.objgen for h in holders):
                faults.append(f"entry: MCID {mcid} of page {number} leads to element {element.objgen}, "
                              "which does not hold it there")
        for (place, mcid) in mcid_refs:
            if place == number and mcid not in used:
                faults.append(f"mcid: an element refers to MCID {mcid} of page {number}, which its content lacks")

    # Annotations and XObjects: the key leads to the element with the reference.
    for number, page in enumerate(pages, 1):
        for annot in page.get("/Annots", []):
            if not isinstance(annot, pikepdf.Dictionary) or "/StructParent" not in annot:
                continue
            entry = claim(int(annot.StructParent), f"annotation {annot.objgen}")
            if entry is None:
                continue
            if not any(h.objgen == entry.objgen for h in objr_refs.get(annot.objgen, [])):
                faults.append(f"entry: the key of annotation {annot.objgen} leads to an element without it")
    for objgen, holders in objr_refs.items():
        if len(holders) > 1:
            faults.append(f"objr: object {objgen} is referred to by {len(holders)} elements")

    for fault in faults:
        print(fault)
    print(f"elements {elements} mcids {len(mcid_refs)} objrs {sum(len(v) for v in objr_refs.values())}")


if __name__ == "__main__":
    main(sys.argv[1])
