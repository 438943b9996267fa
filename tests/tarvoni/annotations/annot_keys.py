# For each annotation of the first page but pop-ups, the values of the keys
# named after the file, separated by "|": numbers rounded to 0.001, names
# as written, arrays in brackets, dictionaries in << >> with their keys in
# order, "-" for a key the annotation lacks.
import sys

import pikepdf


def text(value):
    if isinstance(value, pikepdf.Dictionary):
        return "<<" + " ".join(key + " " + text(value[key]) for key in sorted(value.keys())) + ">>"
    if isinstance(value, pikepdf.Array):
        return "[" + " ".join(text(v) for v in value) + "]"
    if isinstance(value, (int, float)) or type(value).__name__ == "Decimal":
        return "%g" % round(float(value), 3)
    return str(value)


pdf = pikepdf.open(sys.argv[1])
for annot in pdf.pages[0].get("/Annots", []):
    if annot.get("/Subtype") == "/Popup":
        continue
    print("|".join(text(annot[key]) if key in annot else "-" for key in sys.argv[2:]))
