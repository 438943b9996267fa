#!/usr/bin/env python3
"""Prints what qpdf reads of the portable collection of PDF files, one line
each, in a form two files can be compared by. Values that mean the default
are written as the default; numbers are rounded to three places.

  collection view=.. d=.. colors=.. split=.. sort=.. navigator=..
  field KEY name=.. subtype=.. order=.. visible=.. editable=..
  folder PATH id=.. parent=.. desc=.. free=.. item=..
                                        the folder tree from /Folders, each
                                        folder once, by its path of names
  item NAME ..                          the /CI of each embedded file

Reads one path a line from standard input and prints "file PATH" before the
lines of each ("file PATH error" when qpdf cannot read it).
"""
import json
import sys

import qpdf_objects


def facts(path):
    data = qpdf_objects.load(path, "qpdf")
    if data is None:
        print("file", path, "error")
        return
    objects = data["qpdf"][1]
    print("file", path)
    get = qpdf_objects.resolver(objects)

    def plain(node, depth=0):
        node = get(node)
        if isinstance(node, (int, float)) and not isinstance(node, bool):
            return round(float(node), 3)
        if isinstance(node, str) and node[:2] in ("u:", "b:"):
            return node[2:]
        if isinstance(node, list) and depth < 10:
            return [plain(e, depth + 1) for e in node]
        if isinstance(node, dict) and depth < 10:
            return {k: plain(v, depth + 1) for k, v in node.items() if k != "/Type"}
        return node

    def dump(value):
        return json.dumps(value, sort_keys=True)

    trailer = objects.get("trailer", {}).get("value", {})
    root = get(trailer.get("/Root")) or {}
    collection = get(root.get("/Collection"))
    if isinstance(collection, dict):
        sort = get(collection.get("/Sort")) or {}
        keys = plain(sort.get("/S"))
        keys = [keys] if isinstance(keys, str) else (keys or [])
        ascending = plain(sort.get("/A"))
        if not isinstance(ascending, list):
            ascending = [True if ascending is None else ascending] * len(keys)
        split = plain(collection.get("/Split")) or {}
        print("collection view=" + str(get(collection.get("/View")) or "/D"), "d=" + dump(plain(collection.get("/D"))),
              "colors=" + dump(plain(collection.get("/Colors"))),
              "split=" + dump({"dir": split.get("/Direction"), "pos": split.get("/Position")}),
              "sort=" + dump(list(zip(keys, ascending))), "navigator=" + dump(plain(collection.get("/Navigator"))))
        schema = get(collection.get("/Schema")) or {}
        for key in sorted(schema):
            field = get(schema[key])
            if key == "/Type" or not isinstance(field, dict):
                continue
            print("field", key, "name=" + dump(plain(field.get("/N"))), "subtype=" + str(get(field.get("/Subtype"))),
                  "order=" + dump(plain(field.get("/O"))), "visible=" + dump(plain(field.get("/V")) is not False),
                  "editable=" + dump(plain(field.get("/E")) is True))
        seen = set()
        stack = [(collection.get("/Folders"), "")]
        while stack:
            ref, parent_path = stack.pop()
            if not isinstance(ref, str) or ref in seen:
                continue
            seen.add(ref)
            folder = get(ref) or {}
            name = plain(folder.get("/Name"))
            folder_path = parent_path + "/" + str(name)
            parent = get(folder.get("/Parent"))
            print("folder", folder_path, "id=" + dump(plain(folder.get("/ID"))),
                  "parent=" + dump(plain(parent.get("/Name")) if isinstance(parent, dict) else None),
                  "desc=" + dump(plain(folder.get("/Desc"))), "free=" + dump(plain(folder.get("/Free"))),
                  "item=" + dump(plain(folder.get("/CI"))))
            stack.append((folder.get("/Next"), parent_path))
            stack.append((folder.get("/Child"), folder_path))
    names = get(root.get("/Names")) or {}
    tree = get(names.get("/EmbeddedFiles")) or {}
    pending = [tree]
    while pending:
        node = get(pending.pop()) or {}
        pending.extend(get(node.get("/Kids")) or [])
        pairs = get(node.get("/Names")) or []
        for i in range(0, len(pairs) - 1, 2):
            spec = get(pairs[i + 1]) or {}
            if spec.get("/CI") is not None:
                print("item", plain(pairs[i]), dump(plain(spec.get("/CI"))))


for line in sys.stdin:
    line = line.strip()
    if line:
        facts(line)
