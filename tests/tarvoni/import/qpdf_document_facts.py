#!/usr/bin/env python3
"""Prints what qpdf reads about a whole PDF document, one fact a line, in
the form the import-file query tests compare with:

  encrypted 0|1          the trailer has /Encrypt
  flags N                the restriction flags the /Encrypt values give
  signed 0|1             /AcroForm /SigFlags has the append-only bit
  xfa 0|1                /AcroForm /XFA is a stream or a non-empty array
  trapped 0|1            /Info /Trapped is the name /True
  collection 0|1         the catalog has a /Collection dictionary
  fields N               entries of /AcroForm /Fields
  infocount N            string entries of /Info
  info KEY HEX|-         each of them: UTF-8 of the text in hex, - when qpdf
                         calls the string binary
  metadata LEN CRC|-     the decoded catalog /Metadata stream (- when qpdf
                         cannot decode it)

Info lines are sorted by key. Reads lines "FILE<TAB>PASSWORD" from standard
input and prints "file FILE" before the facts of each ("file FILE error"
when qpdf cannot read it), so that one process serves a whole folder.
"""
import json
import subprocess
import sys
import zlib


def qpdf(args):
    return subprocess.run(["qpdf"] + args, capture_output=True, check=False)


def facts(path, secret):
    password = ["--password=" + secret] if secret else []
    run = qpdf(["--json", "--json-key=qpdf"] + password + [path])
    if run.returncode not in (0, 3):
        print("file", path, "error")
        return
    print("file", path)
    objects = json.loads(run.stdout)["qpdf"][1]

    def value(node):
        # Follows references ("N G R") to their objects' values.
        for _ in range(64):
            if isinstance(node, str) and node.endswith(" R") and node[:1].isdigit():
                entry = objects.get("obj:" + node)
                if entry is None:
                    return None
                node = entry.get("value", entry.get("stream", {}).get("dict"))
                continue
            return node
        return None

    def stream(node):
        if isinstance(node, str) and node.endswith(" R"):
            entry = objects.get("obj:" + node)
            return entry is not None and "stream" in entry
        return False

    trailer = objects["trailer"]["value"]
    root = value(trailer.get("/Root")) or {}
    info = value(trailer.get("/Info"))
    encrypt = value(trailer.get("/Encrypt"))
    form = value(root.get("/AcroForm"))
    form = form if isinstance(form, dict) else {}

    print("encrypted", 1 if isinstance(encrypt, dict) else 0)
    flags = 0
    if isinstance(encrypt, dict):
        p = value(encrypt.get("/P"))
        flags = ~int(p if isinstance(p, int) else -1) & 0x1F3C
        if encrypt.get("/V") in (4, 5) and encrypt.get("/StmF", "/Identity") == "/Identity" \
                and encrypt.get("/StrF", "/Identity") == "/Identity":
            flags |= 0x3000
        elif value(encrypt.get("/EncryptMetadata")) is False:
            flags |= 0x1000
    print("flags", flags)

    sigflags = value(form.get("/SigFlags"))
    print("signed", 1 if isinstance(sigflags, int) and sigflags & 2 else 0)
    xfa = form.get("/XFA")
    xfa_value = value(xfa)
    print("xfa", 1 if stream(xfa) or (isinstance(xfa_value, list) and xfa_value) else 0)
    trapped = value(info.get("/Trapped")) if isinstance(info, dict) else None
    print("trapped", 1 if trapped == "/True" else 0)
    print("collection", 1 if isinstance(value(root.get("/Collection")), dict) else 0)
    fields = value(form.get("/Fields"))
    print("fields", len(fields) if isinstance(fields, list) else 0)

    entries = []
    if isinstance(info, dict):
        for key, node in info.items():
            text = value(node)
            if isinstance(text, str) and text[:2] in ("u:", "b:"):
                entries.append((key[1:], text[2:].encode("utf-8").hex() if text[:2] == "u:" else "-"))
    print("infocount", len(entries))
    for key, text in sorted(entries):
        print("info", key, text)

    metadata = root.get("/Metadata")
    if stream(metadata):
        number = metadata.split()[0]
        shown = qpdf(["--show-object=" + number, "--filtered-stream-data", "--decode-level=generalized"]
                     + password + [path])
        if shown.returncode in (0, 3):
            print("metadata", len(shown.stdout), "%08x" % (zlib.crc32(shown.stdout) & 0xFFFFFFFF))
        else:
            print("metadata - -")
    else:
        print("metadata 0 00000000")


def main():
    for line in sys.stdin:
        path, _, secret = line.rstrip("\n").partition("\t")
        if path:
            facts(path, secret)


main()
