#!/usr/bin/env python3
"""Prints what qpdf reads from a PDF with a password: "pages N", then
"num length crc32" for every stream qpdf decodes completely.

Usage: qpdf_decoded_streams.py FILE [PASSWORD]
"""
import base64
import json
import subprocess
import sys
import zlib


def main():
    path = sys.argv[1]
    password = sys.argv[2] if len(sys.argv) > 2 else ""
    pw = ["--password=" + password]
    pages = subprocess.run(["qpdf"] + pw + ["--show-npages", path], capture_output=True)
    if pages.returncode not in (0, 3):
        sys.exit(2)
    print("pages", pages.stdout.decode().strip())
    out = subprocess.run(["qpdf"] + pw + ["--json", "--json-key=qpdf", "--json-stream-data=inline",
                          "--decode-level=specialized", path], capture_output=True).stdout
    for key, value in json.loads(out)["qpdf"][1].items():
        if not key.startswith("obj:"):
            continue
        stream = value.get("stream")
        if stream and "/Filter" not in stream["dict"] and "data" in stream:
            data = base64.b64decode(stream["data"])
            print(int(key.split()[0][4:]), len(data), "%08x" % zlib.crc32(data))


if __name__ == "__main__":
    main()
