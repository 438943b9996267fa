#!/usr/bin/env python3
"""Prints what qpdf reads of a document's navigation, one line each, in a
form two files can be compared by:

  outline DEPTH PAGE OPEN TITLE   every outline item in reading order: its
                                  depth, the 1-based page its destination
                                  (or go-to action) leads to (0 for none),
                                  whether it is open (only for items with
                                  children, else -) and its title
  dest PAGE NAME                  every named destination of the /Dests
                                  dictionary and the destination name tree
                                  that leads to a page of the file
  label PAGE STYLE START PREFIX   the page labels by first page (1-based)
  attachment NAME SIZE MD5        every embedded file by its name
  javascript NAME                 every document JavaScript by its name
  thread N PAGES                  every article thread with the 1-based
                                  pages of its beads

Reads one path a line from standard input and prints "file PATH" before the
lines of each ("file PATH error" when qpdf cannot read it).
"""
import hashlib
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
    pages = {p["object"]: i + 1 for i, p in enumerate(doc["pages"])}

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
        if isinstance(node, str) and node.startswith("u:"):
            return node[2:]
        if isinstance(node, str) and node.startswith("b:"):
            return bytes.fromhex(node[2:]).decode("latin-1")
        return str(node)

    def dest_page(dest):
        dest = value(dest)
        if isinstance(dest, dict):
            dest = value(dest.get("/D"))
        if isinstance(dest, list) and dest:
            return pages.get(dest[0], 0)
        return 0

    def walk(items, depth):
        for item in items:
            page = item.get("destpageposfrom1") or 0
            title = item.get("title", "")
            state = ("open" if item.get("open") else "closed") if item.get("kids") else "-"
            print("outline", depth, page, state, title)
            walk(item.get("kids", []), depth + 1)

    walk(doc.get("outlines", []), 0)

    root = value(doc["qpdf"][1]["trailer"]["value"].get("/Root"))
    root = root if isinstance(root, dict) else {}
    names = value(root.get("/Names"))
    names = names if isinstance(names, dict) else {}

    def tree(node, out, seen):
        ref = node
        node = value(node)
        if not isinstance(node, dict) or (isinstance(ref, str) and ref in seen):
            return
        if isinstance(ref, str):
            seen.add(ref)
        for kid in value(node.get("/Kids")) or []:
            tree(kid, out, seen)
        pairs = value(node.get("/Names")) or []
        for i in range(0, len(pairs) - 1, 2):
            # Zero characters that end a key are no part of the name.
            out.setdefault(text(pairs[i]).rstrip("\0"), pairs[i + 1])

    dests = {}
    for key, dest in (value(root.get("/Dests")) or {}).items():
        dests.setdefault(key[1:], dest)
    tree(names.get("/Dests"), dests, set())
    for name in sorted(dests):
        page = dest_page(dests[name])
        if page:
            print("dest", page, name)

    labels = doc.get("pagelabels", [])
    # One plain decimal range from the first page is how pages are numbered
    # without labels.
    if len(labels) == 1 and labels[0]["index"] == 0 and labels[0]["label"] in ({"/S": "/D"}, {"/S": "/D", "/St": 1}):
        labels = []
    for label in labels:
        spec = label["label"]
        print("label", label["index"] + 1, spec.get("/S", "-"), spec.get("/St", 1), text(spec.get("/P", "")))

    for key, info in sorted(doc.get("attachments", {}).items()):
        data = subprocess.run(["qpdf", "--show-attachment=" + key, path], capture_output=True, check=False).stdout
        print("attachment", text("u:" + key), len(data), hashlib.md5(data).hexdigest())

    scripts = {}
    tree(names.get("/JavaScript"), scripts, set())
    for name in sorted(scripts):
        print("javascript", name)

    for n, thread in enumerate(value(root.get("/Threads")) or []):
        thread = value(thread)
        first = thread.get("/F") if isinstance(thread, dict) else None
        bead, seen, on = first, set(), []
        while isinstance(bead, str) and bead not in seen:
            seen.add(bead)
            body = value(bead) or {}
            on.append(str(pages.get(body.get("/P"), 0)))
            bead = body.get("/N")
        print("thread", n, " ".join(on))


for line in sys.stdin:
    if line.strip():
        facts(line.strip())
