#!/usr/bin/env python3
"""Prints what qpdf reads of the optional content (layers) of PDF files, one
line each, in a form two files can be compared by. Groups are named by
their /Name; values that mean the default are written as the default.

  group NAME intent=[..] usage=JSON     every group of /OCProperties /OCGs
  config D|N name=.. base=.. list=.. intent=[..] on=[..] off=[..]
         locked=[..] order=.. rb=.. as=[..]
                                        the default and the other configurations
  page N PROPNAME KIND ...              /Properties layers of each page: a group
                                        by name, a membership dictionary by
                                        policy, groups and expression
  annot N SUBTYPE oc=..                 the /OC of each annotation that has one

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

    def get(node, depth=0):
        while isinstance(node, str) and node.endswith(" R") and depth < 20:
            entry = objects.get("obj:" + node)
            if entry is None:
                return None
            node = entry["stream"]["dict"] if "stream" in entry else entry.get("value")
            depth += 1
        return node

    def text(node):
        node = get(node)
        if isinstance(node, str) and node.startswith("u:"):
            return node[2:]
        if isinstance(node, str) and node.startswith("b:"):
            return "bytes:" + node[2:]
        return None

    def group_name(node):
        node = get(node)
        if isinstance(node, dict) and node.get("/Type") == "/OCG":
            return text(node.get("/Name"))
        return None

    def names(node):
        node = get(node)
        if isinstance(node, dict):
            node = [node]
        if not isinstance(node, list):
            return []
        return sorted(n for n in (group_name(e) for e in node) if n is not None)

    def intents(node, default):
        node = get(node)
        if node is None:
            return default
        if isinstance(node, str):
            node = [node]
        if not isinstance(node, list):
            return default
        found = sorted({n for n in node if n in ("/All", "/Design", "/View")})
        return found or default

    def plain(node, depth=0):
        node = get(node)
        if depth > 20:
            return "deep"
        if isinstance(node, dict):
            return {k: plain(v, depth + 1) for k, v in node.items()}
        if isinstance(node, list):
            return [plain(v, depth + 1) for v in node]
        if isinstance(node, float) and node.is_integer():
            return int(node)
        return node

    def tree(node, depth=0):
        node = get(node)
        if not isinstance(node, list) or depth > 64:
            return None
        out = []
        for e in node:
            value = get(e)
            if isinstance(value, list):
                sub = tree(value, depth + 1)
                if sub:
                    out.append(sub)
            elif isinstance(value, dict):
                name = group_name(value)
                if name is not None:
                    out.append(name)
            elif text(value) is not None:
                out.append("label:" + text(value))
        return out

    def usage_of(node):
        node = plain(node)
        return node if isinstance(node, dict) and node else None

    def expression(node, depth=0):
        node = get(node)
        if not isinstance(node, list) or depth > 20:
            return None
        out = []
        for e in node:
            value = get(e)
            if isinstance(value, list):
                out.append(expression(value, depth + 1))
            elif isinstance(value, str) and value.startswith("/"):
                out.append(value)
            else:
                out.append(group_name(value))
        return out

    root = get(objects["trailer"]["value"].get("/Root"))
    props = get(root.get("/OCProperties")) if isinstance(root, dict) else None
    if isinstance(props, dict):
        groups = get(props.get("/OCGs"))
        groups = groups if isinstance(groups, list) else []
        lines = []
        for g in groups:
            value = get(g)
            if not isinstance(value, dict):
                continue
            lines.append("group %s intent=%s usage=%s" % (
                group_name(value), json.dumps(intents(value.get("/Intent"), ["/View"])),
                json.dumps(usage_of(value.get("/Usage")), sort_keys=True)))
        for line in sorted(lines):
            print(line)

        def config(label, c):
            c = get(c)
            if not isinstance(c, dict):
                return
            base = c.get("/BaseState") if c.get("/BaseState") in ("/OFF", "/Unchanged") else "/ON"
            mode = "/VisiblePages" if c.get("/ListMode") == "/VisiblePages" else "/AllPages"
            usage = []
            for a in get(c.get("/AS")) or []:
                a = get(a)
                if isinstance(a, dict):
                    category = get(a.get("/Category"))
                    category = sorted(category) if isinstance(category, list) else [category]
                    usage.append([get(a.get("/Event")), category, names(a.get("/OCGs"))])
            print("config %s name=%s base=%s list=%s intent=%s on=%s off=%s locked=%s order=%s rb=%s as=%s" % (
                label, json.dumps(text(c.get("/Name"))), base, mode,
                json.dumps(intents(c.get("/Intent"), ["/View"])), json.dumps(names(c.get("/ON"))),
                json.dumps(names(c.get("/OFF"))), json.dumps(names(c.get("/Locked"))),
                json.dumps(tree(c.get("/Order"))), json.dumps(tree(c.get("/RBGroups"))), json.dumps(usage)))

        config("D", props.get("/D"))
        configs = get(props.get("/Configs"))
        for i, c in enumerate(configs if isinstance(configs, list) else []):
            config(str(i), c)

    for number, page in enumerate(data.get("pages", []), 1):
        dictionary = get(page.get("object"))
        if not isinstance(dictionary, dict):
            continue
        resources = get(dictionary.get("/Resources"))
        properties = get(resources.get("/Properties")) if isinstance(resources, dict) else None
        for key in sorted(properties or {}):
            value = get(properties[key])
            if not isinstance(value, dict):
                continue
            kind = value.get("/Type")
            if kind == "/OCG":
                print("page", number, key, "OCG", group_name(value))
            elif kind == "/OCMD":
                policy = value.get("/P") if value.get("/P") in ("/AllOn", "/AnyOff", "/AllOff") else "/AnyOn"
                print("page", number, key, "OCMD", policy, json.dumps(names(value.get("/OCGs"))),
                      json.dumps(expression(value.get("/VE"))))
        for annot in get(dictionary.get("/Annots")) or []:
            annot = get(annot)
            if isinstance(annot, dict) and "/OC" in annot:
                oc = get(annot["/OC"])
                label = group_name(oc) if isinstance(oc, dict) and oc.get("/Type") == "/OCG" else (
                    "OCMD " + json.dumps(names(oc.get("/OCGs"))) if isinstance(oc, dict) else None)
                print("annot", number, annot.get("/Subtype"), "oc=%s" % label)


def main():
    for line in sys.stdin:
        path = line.rstrip("\n")
        if path:
            facts(path)


main()
