# For each annotation of the first page: its subtype, /Rect, the /BBox of
# its normal appearance and the box of the path points that appearance
# draws (x1 y1 x2 y2, rounded to 0.01), and the number of its /Vertices
# values; one line each, fields separated by "|".
import sys

import pikepdf


def box(values):
    return " ".join("%.2f" % float(v) for v in values)


def drawn(stream):
    xs, ys = [], []
    for operands, operator in pikepdf.parse_content_stream(stream):
        op = str(operator)
        if op in ("m", "l", "c", "v", "y"):
            nums = [float(v) for v in operands]
            xs += nums[0::2]
            ys += nums[1::2]
        elif op == "re":
            x, y, w, h = (float(v) for v in operands)
            xs += [x, x + w]
            ys += [y, y + h]
    if not xs:
        return "-"
    return box([min(xs), min(ys), max(xs), max(ys)])


pdf = pikepdf.open(sys.argv[1])
for annot in pdf.pages[0].get("/Annots", []):
    if annot.get("/Subtype") == "/Popup":
        continue
    ap = annot.get("/AP")
    normal = ap.get("/N") if ap is not None else None
    bbox = box(normal.BBox) if normal is not None and "/BBox" in normal else "-"
    content = drawn(normal) if normal is not None else "-"
    vertices = len(annot.Vertices) if "/Vertices" in annot else 0
    print("|".join([str(annot.Subtype), box(annot.Rect), bbox, content, str(vertices)]))
