#!/usr/bin/env python3
"""Writes corpus_expectations.tsv: what qpdf and mutool make of every PDF of
the shared corpus, for the reader's corpus test.

Columns: path (relative to the corpus folder), qpdf status (clean, warnings,
errors, encrypted), mutool (1 when it opens the file), page count, object
numbers (comma separated), decoded streams as number:length:crc32 (only
streams that qpdf decodes fully; comma separated). Page count, objects and
streams are filled for clean files only.

Usage: make_corpus_expectations.py CORPUS_DIR > corpus_expectations.tsv
"""
import base64
import json
import os
import subprocess
import sys
import zlib


def run(args):
    return subprocess.run(args, capture_output=True, timeout=120)


def main():
    corpus = sys.argv[1]
    rows = []
    for sub in ("pdf/valid", "pdf/damaged"):
        for name in sorted(os.listdir(os.path.join(corpus, sub))):
            if not name.endswith(".pdf"):
                continue
            rel = f"{sub}/{name}"
            path = os.path.join(corpus, rel)
            if run(["qpdf", "--is-encrypted", path]).returncode == 0:
                status = "encrypted"
            else:
                rc = run(["qpdf", "--check", path]).returncode
                status = {0: "clean", 3: "warnings"}.get(rc, "errors")
            mutool = 1 if run(["mutool", "info", path]).returncode == 0 else 0
            pages, objects, streams = "", "", ""
            if status == "clean":
                pages = run(["qpdf", "--show-npages", path]).stdout.decode().strip()
                out = run(["qpdf", "--json", "--json-key=qpdf", "--json-stream-data=inline",
                           "--decode-level=specialized", path]).stdout
                objs = json.loads(out)["qpdf"][1]
                # qpdf lists dangling references as null objects; only the
                # objects of its cross-reference table count.
                xref = run(["qpdf", "--show-xref", path]).stdout.decode().split()
                listed = {int(w.split("/")[0]) for w in xref if "/" in w and w.endswith(":")}
                nums, strs = [], []
                for key, value in objs.items():
                    if not key.startswith("obj:"):
                        continue
                    num = int(key.split()[0][4:])
                    if value.get("value", 0) is None and num not in listed:
                        continue
                    nums.append(num)
                    stream = value.get("stream")
                    if stream and "/Filter" not in stream["dict"] and "data" in stream:
                        data = base64.b64decode(stream["data"])
                        strs.append(f"{num}:{len(data)}:{zlib.crc32(data):08x}")
                objects = ",".join(str(n) for n in sorted(nums))
                streams = ",".join(strs)
            rows.append("\t".join([rel, status, str(mutool), pages, objects, streams]))
    print("path\tqpdf\tmutool\tpages\tobjects\tstreams")
    for row in rows:
        print(row)


if __name__ == "__main__":
    main()
