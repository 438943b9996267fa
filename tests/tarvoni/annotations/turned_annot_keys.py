# For each annotation of the first page but pop-ups: its subtype, /Rect,
# /QuadPoints, /Rotate and the /R of its /MK (rounded to 0.01, "-" when
# absent); one line each, fields separated by "|".
import sys

import pikepdf


def values(array):
    return " ".join("%.2f" % float(v) for v in array) if array is not None else "-"


pdf = pikepdf.open(sys.argv[1])
for annot in pdf.pages[0].get("/Annots", []):
    if annot.get("/Subtype") == "/Popup":
        continue
    mk = annot.get("/MK")
    fields = [
        str(annot.Subtype),
        values(annot.get("/Rect")),
        values(annot.get("/QuadPoints")),
        str(int(annot.Rotate)) if "/Rotate" in annot else "-",
        str(int(mk.R)) if mk is not None and "/R" in mk else "-",
    ]
    print("|".join(fields))
