#!/usr/bin/env python3
"""Prints every key and value of a source object that an output object lacks
or holds with another value, one path per line ("" when none).

    dict_compare.py SOURCE OUTPUT EXPRESSION

EXPRESSION is a python expression over `pdf` (the file opened with pikepdf)
that selects the object to compare in each file. References are followed
(each object once), numbers compare with a small tolerance, streams compare
their dictionaries (less the keys that say how the data is stored) and their
decoded data. Keys that lead back up (/Parent, /P) are not followed. A
missing /Type (optional in every dictionary compared here, and left out by
the writer in dictionaries written in place) and a missing key whose value
is the default a reader assumes are not reported; colours (/BG, /BC, /C, /IC)
compare to 1/255, the precision the engine keeps annotation colours in.
"""
import re
import sys
from decimal import Decimal

import pikepdf

STORAGE_KEYS = {"/Length", "/Filter", "/DecodeParms", "/DL"}
UP_KEYS = {"/Parent", "/P", "/Popup", "/IRT"}
MAX_DEPTH = 24
# Keys whose value is the default a reader assumes when the key is absent.
DEFAULTS = {"/FormType": 1, "/HOffset": 18, "/VOffset": 18}
# Annotation colours are kept in 8 bits per component.
COLOUR_KEYS = {"/BG", "/BC", "/C", "/IC"}  # by the last key of the path


def number(value):
    return isinstance(value, (int, float, Decimal)) and not isinstance(value, bool)


def compare(source, output, path, seen, missing, depth):
    if depth > MAX_DEPTH:
        return
    if number(source):
        colour = "/" + re.sub(r"(\[\d+\])+$", "", path).rsplit("/", 1)[-1] in COLOUR_KEYS
        tolerance = 1.0 / 255 if colour else 1e-3
        if not number(output) or abs(float(source) - float(output)) > tolerance:
            missing.append(f"{path} = {source} (output {output!r})")
        return
    if isinstance(source, pikepdf.Object) and source.is_indirect:
        key = source.objgen
        if key in seen:
            return
        seen.add(key)
    if isinstance(source, pikepdf.Stream):
        if not isinstance(output, pikepdf.Stream):
            missing.append(f"{path} is a stream")
            return
        try:
            if source.read_bytes() != output.read_bytes():
                missing.append(f"{path} data")
        except pikepdf.PdfError:
            pass
    if isinstance(source, (pikepdf.Dictionary, pikepdf.Stream)):
        if not isinstance(output, (pikepdf.Dictionary, pikepdf.Stream)):
            missing.append(f"{path} is a dictionary")
            return
        for key in source.keys():
            if key in STORAGE_KEYS and isinstance(source, pikepdf.Stream):
                continue
            if key not in output:
                if key != "/Type" and not (key in DEFAULTS and source[key] == DEFAULTS[key]):
                    missing.append(f"{path}{key}")
                continue
            if key in UP_KEYS:
                continue
            compare(source[key], output[key], path + key, seen, missing, depth + 1)
        return
    if isinstance(source, pikepdf.Array):
        if not isinstance(output, pikepdf.Array) or len(source) != len(output):
            missing.append(f"{path} array of {len(source)}")
            return
        for i, (s, o) in enumerate(zip(source, output)):
            compare(s, o, f"{path}[{i}]", seen, missing, depth + 1)
        return
    if isinstance(source, pikepdf.Name) or isinstance(source, pikepdf.String) or isinstance(source, bool):
        if type(source) is not type(output) or source != output:
            missing.append(f"{path} = {source!r} (output {output!r})")
        return
    if source != output:
        missing.append(f"{path} = {source!r} (output {output!r})")


def main():
    source_pdf = pikepdf.open(sys.argv[1])
    output_pdf = pikepdf.open(sys.argv[2])
    expression = sys.argv[3]
    source = eval(expression, {"pikepdf": pikepdf}, {"pdf": source_pdf})
    output = eval(expression, {"pikepdf": pikepdf}, {"pdf": output_pdf})
    missing = []
    compare(source, output, "", set(), missing, 0)
    print("\n".join(missing))


if __name__ == "__main__":
    main()
