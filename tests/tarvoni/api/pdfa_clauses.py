#!/usr/bin/python3
"""The clauses of PDF/A (parts 1 to 3, level B) and of ZUGFeRD invoices that
conversions must meet, read with pikepdf independently of the engine.

usage: pdfa_clauses.py FILE PART [flattened|kept [SOURCE]]
       pdfa_clauses.py --serve   (FILE, PART, flattened|kept[, SOURCE] per input line: serve_requests.py)
  PART       1, 2 or 3 (the PDF/A part), or x for a PDF/X file (then only
             the action and script clauses are read)
  flattened  the layers were flattened: no optional content may remain
  SOURCE     the file the conversion started from: each page keeps the
             default colour spaces (/DefaultRGB, /DefaultCMYK, /DefaultGray)
             the page of the same number had there

Prints one line per violation ("clause: detail"), nothing when the file
passes; a file pikepdf cannot open prints "unreadable: ...".
"""
import os
import re
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import serve_requests  # noqa: E402  (the tests folder, two levels up)

# Actions PDF/A forbids (ISO 19005-1 6.6.1, 19005-2/3 6.6.1).
PROHIBITED_ACTIONS = {"/Launch", "/Sound", "/Movie", "/ResetForm", "/ImportData", "/JavaScript", "/Hide",
                      "/SetOCGState", "/Rendition", "/GoTo3DView", "/SetState", "/NOP", "/RichMediaExecute"}
ALLOWED_NAMED = {"/NextPage", "/PrevPage", "/FirstPage", "/LastPage"}
MAX_OBJECTS = 8388607
MAX_Q_NESTING = 28


class Checker:
    def __init__(self, pdf, part, flattened, source=None):
        self.pdf = pdf
        self.part = part
        self.flattened = flattened
        self.source = source
        self.out = []
        self.seen = set()
        self.glyph_counts = {}

    def fail(self, clause, detail):
        line = "%s: %s" % (clause, detail)
        if line not in self.out:
            self.out.append(line)

    # ---- actions -------------------------------------------------------
    def check_action(self, action, where, depth=0):
        if depth > 64 or not isinstance(action, Dictionary):
            return
        kind = str(action.get("/S", ""))
        if kind in PROHIBITED_ACTIONS or (kind == "/Trans" and self.part != 1):
            self.fail("prohibited action", "%s in %s" % (kind, where))
        if kind == "/Named" and str(action.get("/N", "")) not in ALLOWED_NAMED:
            self.fail("prohibited action", "named action %s in %s" % (action.get("/N"), where))
        nxt = action.get("/Next")
        if isinstance(nxt, Array):
            for a in nxt:
                self.check_action(a, where + " /Next", depth + 1)
        elif nxt is not None:
            self.check_action(nxt, where + " /Next", depth + 1)

    def check_outlines(self, root):
        item = root.get("/First") if isinstance(root, Dictionary) else None
        count = 0
        stack = [item] if item is not None else []
        while stack and count < 100000:
            node = stack.pop()
            count += 1
            if not isinstance(node, Dictionary):
                continue
            title = str(node.get("/Title", ""))
            if "/A" in node:
                self.check_action(node["/A"], "bookmark '%s'" % title)
            if "/AA" in node:
                self.fail("additional actions", "bookmark '%s'" % title)
            for key in ("/Next", "/First"):
                if key in node:
                    stack.append(node[key])

    def check_presentation_steps(self, page, number):
        """The next and previous actions of every navigation node a page's
        /PresSteps chain reaches (PDF/A-1 keeps the chain)."""
        node = page.get("/PresSteps")
        seen = set()
        while isinstance(node, Dictionary) and len(seen) < 10000:
            key = node.objgen if node.is_indirect else id(node)
            if key in seen:
                break
            seen.add(key)
            for entry in ("/NA", "/PA"):
                if entry in node:
                    self.check_action(node[entry], "presentation step of page %d" % number)
            node = node.get("/Next")

    def check_actions(self):
        root = self.pdf.Root
        if "/OpenAction" in root and isinstance(root.OpenAction, Dictionary):
            self.check_action(root.OpenAction, "open action")
        if "/Outlines" in root:
            self.check_outlines(root.Outlines)
        names = root.get("/Names")
        if isinstance(names, Dictionary) and "/JavaScript" in names:
            self.fail("JavaScript", "document scripts (/Names /JavaScript)")
        for number, page in enumerate(self.pdf.pages, 1):
            for annot in page.obj.get("/Annots", Array()):
                if not isinstance(annot, Dictionary):
                    continue
                subtype = str(annot.get("/Subtype", ""))
                if "/A" in annot:
                    self.check_action(annot["/A"], "%s annotation on page %d" % (subtype, number))
                if "/AA" in annot:
                    self.fail("additional actions", "%s annotation on page %d" % (subtype, number))
            if "/AA" in page.obj:
                self.fail("additional actions", "page %d" % number)
            self.check_presentation_steps(page.obj, number)
        if "/AA" in root:
            self.fail("additional actions", "catalog")
        # Scripts wherever they hide: a /JS entry or a JavaScript action in
        # any object of the file.
        for obj in self.pdf.objects:
            if isinstance(obj, (Dictionary, Stream)):
                if "/JS" in obj:
                    self.fail("JavaScript", "object %d holds /JS" % obj.objgen[0])
                if obj.get("/S") == Name.JavaScript:
                    self.fail("JavaScript", "JavaScript action in object %d" % obj.objgen[0])

    # ---- metadata and output intent -----------------------------------
    def xmp_text(self):
        meta = self.pdf.Root.get("/Metadata")
        if not isinstance(meta, Stream):
            return ""
        try:
            return meta.read_bytes().decode("utf-8", "replace")
        except pikepdf.PdfError:
            return ""

    def check_identification(self, xmp):
        part = re.search(r"<pdfaid:part>(\d)</pdfaid:part>|pdfaid:part=\"(\d)\"", xmp)
        got = part and (part.group(1) or part.group(2))
        if got != str(self.part):
            self.fail("metadata", "pdfaid:part %s, not %d" % (got, self.part))
        level = re.search(r"<pdfaid:conformance>(\w)</pdfaid:conformance>|pdfaid:conformance=\"(\w)\"", xmp)
        got = level and (level.group(1) or level.group(2))
        if got != "B":
            self.fail("metadata", "pdfaid:conformance %s, not B" % got)

    def check_output_intent(self):
        intents = self.pdf.Root.get("/OutputIntents", Array())
        found = False
        for intent in intents:
            if isinstance(intent, Dictionary) and intent.get("/S") == Name.GTS_PDFA1:
                profile = intent.get("/DestOutputProfile")
                if isinstance(profile, Stream) and len(profile.read_bytes()) > 128:
                    found = True
        if not found:
            self.fail("output intent", "no /GTS_PDFA1 intent with an ICC profile")

    def intent_components(self):
        for intent in self.pdf.Root.get("/OutputIntents", Array()):
            if isinstance(intent, Dictionary) and intent.get("/S") == Name.GTS_PDFA1:
                profile = intent.get("/DestOutputProfile")
                if isinstance(profile, Stream):
                    return int(profile.get("/N", 0))
        return 0

    def check_group_spaces(self):
        """PDF/A-2 and 3 (6.2.4.3): a transparency group in DeviceRGB or
        DeviceCMYK needs an output intent of that family or the default
        space of the family in the resources of its object."""
        wanted = {"/DeviceRGB": (3, "/DefaultRGB"), "/DeviceCMYK": (4, "/DefaultCMYK")}
        components = self.intent_components()
        for obj in self.pdf.objects:
            if not isinstance(obj, (Dictionary, Stream)):
                continue
            group = obj.get("/Group")
            if not isinstance(group, Dictionary) or group.get("/S") != Name.Transparency:
                continue
            space = group.get("/CS")
            if not isinstance(space, Name) or str(space) not in wanted:
                continue
            space = str(space)
            if space not in wanted:
                continue
            n, default = wanted[space]
            resources = obj.get("/Resources")
            spaces = resources.get("/ColorSpace") if isinstance(resources, Dictionary) else None
            if components != n and not (isinstance(spaces, Dictionary) and default in spaces):
                self.fail("colour", "transparency group in %s in object %d with an output intent of %d components"
                          % (space, obj.objgen[0], components))

    # ---- images and XObjects ------------------------------------------
    @staticmethod
    def filter_names(value):
        if isinstance(value, Array):
            return [str(f) for f in value]
        return [str(value)] if value is not None else []

    def check_streams(self):
        """ISO 19005-1 6.1.10 and 6.2.4 / 19005-2 6.1.7.2, 6.2.8 and 6.2.9:
        no LZW filter, no image that asks for interpolation or has
        alternates, no PostScript XObject."""
        for obj in self.pdf.objects:
            if not isinstance(obj, Stream):
                continue
            number = obj.objgen[0]
            if "/LZWDecode" in self.filter_names(obj.get("/Filter")):
                self.fail("LZW", "LZWDecode in object %d" % number)
            if obj.get("/Subtype") == Name.Image and obj.get("/Interpolate") is True:
                self.fail("interpolation", "/Interpolate true in image %d" % number)
            if obj.get("/Subtype") == Name.Image and "/Alternates" in obj:
                self.fail("alternates", "/Alternates in image %d" % number)
            if obj.get("/Subtype") == Name.PS or obj.get("/Subtype2") == Name.PS:
                self.fail("PostScript", "PostScript XObject %d" % number)
            elif obj.get("/Subtype") == Name.Form and "/PS" in obj:
                self.fail("PostScript", "form %d carries PostScript (/PS)" % number)

    def check_inline_image(self, image, where):
        """Inline images: no /I true and no LZW filter either."""
        try:
            text = bytes(image.unparse())
        except Exception:  # pikepdf versions differ in what they hand out
            return
        head = text.split(b"\nID", 1)[0].split(b" ID", 1)[0]
        if re.search(rb"/(I|Interpolate)\s*true", head):
            self.fail("interpolation", "inline image with /I true in %s" % where)
        if re.search(rb"/(LZW|LZWDecode)\b", head):
            self.fail("LZW", "LZW-compressed inline image in %s" % where)

    @staticmethod
    def inherited(field, key):
        """A field entry, taken from the parents where the widget lacks it."""
        seen = 0
        while isinstance(field, Dictionary) and seen < 64:
            if key in field:
                return field[key]
            field = field.get("/Parent")
            seen += 1
        return None

    def check_annotation_appearances(self):
        """ISO 19005-1 6.5.3: every annotation, pop-ups too, has the Print
        flag set. ISO 19005-2/3 6.3.3: every annotation but pop-ups and
        those of zero area has an appearance dictionary, whose /N is a
        stream unless the annotation is the widget of a button field."""
        for number, page in enumerate(self.pdf.pages, 1):
            for annot in page.obj.get("/Annots", Array()):
                if not isinstance(annot, Dictionary):
                    continue
                subtype = str(annot.get("/Subtype", ""))
                where = "%s annotation on page %d" % (subtype, number)
                if self.part == 1:
                    if subtype == "/Popup" and not int(annot.get("/F", 0)) & 4:
                        self.fail("annotation flags", "%s without the Print flag" % where)
                    continue
                if subtype == "/Popup":
                    continue
                rect = [float(v) for v in annot.get("/Rect", Array())]
                if len(rect) == 4 and (rect[0] == rect[2] or rect[1] == rect[3]):
                    continue
                ap = annot.get("/AP")
                normal = ap.get("/N") if isinstance(ap, Dictionary) else None
                if normal is None:
                    self.fail("appearance", "%s without a normal appearance" % where)
                elif not isinstance(normal, Stream) and not (
                        subtype == "/Widget" and self.inherited(annot, "/FT") == Name.Btn):
                    self.fail("appearance", "%s with a state dictionary as /N" % where)

    def check_thumbnails(self):
        """The conversion drops page thumbnails."""
        for number, page in enumerate(self.pdf.pages, 1):
            if "/Thumb" in page.obj:
                self.fail("thumbnail", "/Thumb on page %d" % number)

    # ---- default colour spaces ----------------------------------------
    @staticmethod
    def default_spaces(page):
        resources = page.get("/Resources")
        spaces = resources.get("/ColorSpace") if isinstance(resources, Dictionary) else None
        if not isinstance(spaces, Dictionary):
            return set()
        return {key for key in ("/DefaultRGB", "/DefaultCMYK", "/DefaultGray") if key in spaces}

    def check_default_spaces(self, source_path):
        """A page whose source page named default colour spaces keeps them:
        its device colours stay device-independent."""
        try:
            source = pikepdf.open(source_path)
        except Exception as error:
            self.fail("default spaces", "source unreadable: %s" % error)
            return
        with source:
            for number, (before, after) in enumerate(zip(source.pages, self.pdf.pages), 1):
                lost = self.default_spaces(before.obj) - self.default_spaces(after.obj)
                for name in sorted(lost):
                    self.fail("default spaces", "%s of page %d lost" % (name, number))

    # ---- optional content, transparency, attachments -------------------
    def check_layers(self):
        if "/OCProperties" in self.pdf.Root:
            self.fail("layers", "/OCProperties kept after flattening")
        for obj in self.pdf.objects:
            if isinstance(obj, Dictionary) and obj.get("/Type") in (Name.OCG, Name.OCMD):
                self.fail("layers", "%s object %d kept after flattening" % (obj.get("/Type"), obj.objgen[0]))

    def check_layer_names(self):
        """PDF/A-2 and 3 (6.9): every optional content configuration has a
        /Name, and no two share one."""
        props = self.pdf.Root.get("/OCProperties")
        if not isinstance(props, Dictionary):
            return
        configs = []
        if isinstance(props.get("/D"), Dictionary):
            configs.append(("/D", props.D))
        if isinstance(props.get("/Configs"), Array):
            configs += [("/Configs[%d]" % i, c) for i, c in enumerate(props.Configs) if isinstance(c, Dictionary)]
        names = []
        for where, config in configs:
            if "/Name" not in config:
                self.fail("layers", "optional content configuration %s without /Name" % where)
            else:
                names.append(bytes(config.Name))
        if len(set(names)) != len(names):
            self.fail("layers", "optional content configurations share a /Name")

    def check_jpeg2000(self):
        """PDF/A-1 (6.1.10 by way of PDF 1.4) knows no JPXDecode filter."""
        for obj in self.pdf.objects:
            if not isinstance(obj, Stream):
                continue
            filters = obj.get("/Filter")
            names = [str(f) for f in filters] if isinstance(filters, Array) else [str(filters)]
            if "/JPXDecode" in names:
                self.fail("JPEG 2000", "JPXDecode in object %d" % obj.objgen[0])

    def check_transparency(self):
        for obj in self.pdf.objects:
            if not isinstance(obj, (Dictionary, Stream)):
                continue
            number = obj.objgen[0]
            # A soft mask is an image stream (or, in a graphics state, a
            # dictionary); only the name /None turns it off.
            mask = obj.get("/SMask")
            if mask is not None and not (isinstance(mask, Name) and mask == Name("/None")):
                self.fail("transparency", "soft mask in object %d" % number)
            for key in ("/CA", "/ca"):
                if key in obj:
                    try:
                        if float(obj[key]) != 1.0:
                            self.fail("transparency", "%s %s in object %d" % (key, obj[key], number))
                    except (TypeError, ValueError):
                        pass
            blend = obj.get("/BM")
            if blend is not None:
                first = str(blend[0]) if isinstance(blend, Array) and len(blend) else str(blend)
                if first not in ("/Normal", "/Compatible"):
                    self.fail("transparency", "blend mode %s in object %d" % (first, number))
            group = obj.get("/Group")
            if isinstance(group, Dictionary) and group.get("/S") == Name.Transparency:
                self.fail("transparency", "transparency group in object %d" % number)

    def embedded_files(self):
        names = self.pdf.Root.get("/Names")
        tree = names.get("/EmbeddedFiles") if isinstance(names, Dictionary) else None
        out = []
        stack = [tree] if isinstance(tree, Dictionary) else []
        while stack and len(out) < 100000:
            node = stack.pop()
            entries = node.get("/Names", Array())
            for i in range(0, len(entries) - 1, 2):
                out.append((str(entries[i]), entries[i + 1]))
            for kid in node.get("/Kids", Array()):
                if isinstance(kid, Dictionary):
                    stack.append(kid)
        return out

    def associated_files(self):
        ids = set()
        for obj in self.pdf.objects:
            if isinstance(obj, (Dictionary, Stream)) and isinstance(obj.get("/AF"), Array):
                for spec in obj["/AF"]:
                    if spec.is_indirect:
                        ids.add(spec.objgen)
        return ids

    def check_attachments(self, xmp):
        files = self.embedded_files()
        if self.part <= 2 and files:
            self.fail("embedded files", "%d embedded files in PDF/A-%d" % (len(files), self.part))
        associated = self.associated_files()
        for name, spec in files:
            if self.part != 3 or not isinstance(spec, Dictionary):
                continue
            if "/AFRelationship" not in spec:
                self.fail("associated files", "%s has no /AFRelationship" % name)
            if not spec.is_indirect or spec.objgen not in associated:
                self.fail("associated files", "%s is in no /AF array" % name)
            if "/EF" not in spec or "/F" not in spec.get("/EF", Dictionary()):
                self.fail("associated files", "%s is not embedded" % name)
        invoice = re.search(r"zf:DocumentFileName=\"([^\"]+)\"|<zf:DocumentFileName>([^<]+)<", xmp)
        if invoice:
            wanted = invoice.group(1) or invoice.group(2)
            specs = [spec for name, spec in files if isinstance(spec, Dictionary) and
                     (str(spec.get("/UF", "")) == wanted or str(spec.get("/F", "")) == wanted)]
            if not specs:
                self.fail("invoice", "the metadata names %s, the file does not carry it" % wanted)
            for spec in specs:
                if "/AFRelationship" not in spec or not spec.is_indirect or spec.objgen not in associated:
                    self.fail("invoice", "%s is not associated with /AF and /AFRelationship" % wanted)

    # ---- limits --------------------------------------------------------
    def check_value(self, value, where, depth=0):
        if depth > 64:
            self.fail("limits", "nesting deeper than 64 in %s" % where)
            return
        if isinstance(value, (Dictionary, Stream)):
            keys = list(value.keys())
            if self.part == 1 and len(keys) > 4095:
                self.fail("limits", "dictionary of %d entries in %s" % (len(keys), where))
            for key in keys:
                if len(key.encode("latin-1", "replace")) > 128:
                    self.fail("limits", "name longer than 127 bytes in %s" % where)
                child = value.get(key)
                if key in ("/Parent", "/P", "/Prev", "/Next", "/First", "/Last", "/Dest", "/D", "/StructParents",
                           "/Pg", "/K", "/ParentTree"):
                    # Links are not followed, but an array held in place
                    # (a structure element's /K) is still one array.
                    if (self.part == 1 and isinstance(child, Array) and not child.is_indirect
                            and len(child) > 8191):
                        self.fail("limits", "array of %d elements in %s" % (len(child), where))
                    continue
                if isinstance(child, (Dictionary, Array, Stream)) and child.is_indirect:
                    continue
                self.check_value(child, where, depth + 1)
        elif isinstance(value, Array):
            if self.part == 1 and len(value) > 8191:
                self.fail("limits", "array of %d elements in %s" % (len(value), where))
            for child in value:
                if isinstance(child, (Dictionary, Array, Stream)) and child.is_indirect:
                    continue
                self.check_value(child, where, depth + 1)
        elif isinstance(value, int) and not isinstance(value, bool):
            if abs(value) > 2147483647:
                self.fail("limits", "integer %d in %s" % (value, where))
        elif isinstance(value, pikepdf.String):
            if len(bytes(value)) > 65535 and self.part == 1:
                self.fail("limits", "string of %d bytes in %s" % (len(bytes(value)), where))
        else:
            try:
                number = float(value)
            except (TypeError, ValueError):
                return
            if self.part == 1 and abs(number) > 32767 and number != int(number):
                self.fail("limits", "real %s in %s" % (number, where))

    # ---- glyphs --------------------------------------------------------
    def glyph_count(self, font):
        """The number of glyphs of a composite font's embedded TrueType
        program whose CIDs are its glyph ids (Identity-H or -V, no or an
        Identity /CIDToGIDMap); None for any other font."""
        if not isinstance(font, Dictionary) or font.get("/Subtype") != Name.Type0:
            return None
        if str(font.get("/Encoding", "")) not in ("/Identity-H", "/Identity-V"):
            return None
        kids = font.get("/DescendantFonts")
        kid = kids[0] if isinstance(kids, Array) and len(kids) else None
        if not isinstance(kid, Dictionary) or kid.get("/Subtype") != Name.CIDFontType2:
            return None
        if str(kid.get("/CIDToGIDMap", "/Identity")) != "/Identity":
            return None
        descriptor = kid.get("/FontDescriptor")
        program = descriptor.get("/FontFile2") if isinstance(descriptor, Dictionary) else None
        if not isinstance(program, Stream):
            return None
        key = program.objgen
        if key not in self.glyph_counts:
            data = program.read_bytes()
            count = None
            tables = int.from_bytes(data[4:6], "big") if len(data) >= 12 else 0
            for i in range(tables):
                entry = data[12 + 16 * i: 28 + 16 * i]
                if len(entry) == 16 and entry[:4] == b"maxp":
                    offset = int.from_bytes(entry[8:12], "big")
                    count = int.from_bytes(data[offset + 4: offset + 6], "big")
            self.glyph_counts[key] = count
        return self.glyph_counts[key]

    @staticmethod
    def sfnt_tables(data):
        """The tables of a TrueType program by tag."""
        tables = {}
        count = int.from_bytes(data[4:6], "big") if len(data) >= 12 else 0
        for i in range(count):
            entry = data[12 + 16 * i: 28 + 16 * i]
            if len(entry) == 16:
                offset, length = int.from_bytes(entry[8:12], "big"), int.from_bytes(entry[12:16], "big")
                tables[bytes(entry[:4])] = data[offset: offset + length]
        return tables

    @staticmethod
    def cmap_subtables(cmap):
        """(platform, encoding, subtable bytes) of a cmap table."""
        count = int.from_bytes(cmap[2:4], "big") if len(cmap) >= 4 else 0
        out = []
        for i in range(count):
            record = cmap[4 + 8 * i: 12 + 8 * i]
            if len(record) == 8:
                offset = int.from_bytes(record[4:8], "big")
                out.append((int.from_bytes(record[0:2], "big"), int.from_bytes(record[2:4], "big"), cmap[offset:]))
        return out

    @staticmethod
    def format4_glyph(sub, unicode):
        """The glyph of a character in a format 4 subtable; 0 for none."""
        if len(sub) < 14 or int.from_bytes(sub[0:2], "big") != 4:
            return 0
        n = int.from_bytes(sub[6:8], "big") // 2
        word = lambda at: int.from_bytes(sub[at: at + 2], "big")
        for s in range(n):
            end, start = word(14 + 2 * s), word(16 + 2 * n + 2 * s)
            if unicode > end:
                continue
            if unicode < start:
                return 0
            delta, offset = word(16 + 4 * n + 2 * s), word(16 + 6 * n + 2 * s)
            if offset == 0:
                return (unicode + delta) & 0xFFFF
            glyph = word(16 + 6 * n + 2 * s + offset + 2 * (unicode - start))
            return (glyph + delta) & 0xFFFF if glyph else 0
        return 0

    def simple_truetype(self, font):
        """For a simple TrueType font with an embedded program: (its tables,
        its descriptor flags); None for any other font."""
        if not isinstance(font, Dictionary) or font.get("/Subtype") != Name.TrueType:
            return None
        descriptor = font.get("/FontDescriptor")
        program = descriptor.get("/FontFile2") if isinstance(descriptor, Dictionary) else None
        if not isinstance(program, Stream):
            return None
        key = ("simple", program.objgen)
        if key not in self.glyph_counts:
            self.glyph_counts[key] = self.sfnt_tables(program.read_bytes())
        return self.glyph_counts[key], int(descriptor.get("/Flags", 0))

    def check_truetype_cmaps(self):
        """ISO 19005-1 6.3.7 / 19005-2 6.2.11.6: the TrueType program of a
        simple font has a cmap table; that of a symbolic one has a single
        subtable or a (3,0) one."""
        for obj in self.pdf.objects:
            found = self.simple_truetype(obj)
            if found is None:
                continue
            tables, flags = found
            subtables = self.cmap_subtables(tables.get(b"cmap", b""))
            if not subtables:
                self.fail("fonts", "TrueType program of font %d without cmap table" % obj.objgen[0])
            elif flags & 4 and len(subtables) > 1 and not any(p == 3 and e == 0 for p, e, _ in subtables):
                self.fail("fonts", "symbolic TrueType font %d without (3,0) cmap subtable" % obj.objgen[0])

    def simple_glyph_lookup(self, font):
        """For a symbolic simple TrueType font whose program has a (3,0)
        format 4 subtable: (glyph of a code, as readers look it up with and
        without the U+F000 offset; the glyph count). None otherwise."""
        found = self.simple_truetype(font)
        if found is None or not found[1] & 4:
            return None
        tables, _ = found
        maxp = tables.get(b"maxp", b"")
        subs = [sub for p, e, sub in self.cmap_subtables(tables.get(b"cmap", b"")) if (p, e) == (3, 0)]
        if len(maxp) < 6 or not subs:
            return None
        lookup = lambda code: self.format4_glyph(subs[0], 0xF000 + code) or self.format4_glyph(subs[0], code)
        return lookup, int.from_bytes(maxp[4:6], "big")

    def check_shown_glyphs(self, font, mode, operands, where):
        """ISO 19005-1 6.3.5 / 19005-2 6.2.11.4.1 and 6.2.11.8: text shows
        only glyphs its embedded program defines, and never its .notdef
        glyph. PDF/A-1 asks this of rendered text only; PDF/A-2 and 3 of
        every text-showing operator, invisible text (mode 3) included."""
        if mode == 3 and self.part == 1:
            return
        count = self.glyph_count(font)
        simple = self.simple_glyph_lookup(font) if count is None else None
        if count is None and simple is None:
            return
        strings = []
        for value in operands:
            if isinstance(value, Array):
                strings += [bytes(v) for v in value if isinstance(v, pikepdf.String)]
            elif isinstance(value, pikepdf.String):
                strings.append(bytes(value))
        for data in strings:
            if simple is not None:
                lookup, glyphs = simple
                for code in data:
                    glyph = lookup(code)
                    if glyph == 0 or glyph >= glyphs:
                        self.fail("glyphs", "code %d without glyph shown in %s" % (code, where))
                continue
            for i in range(0, len(data) - 1, 2):
                glyph = data[i] << 8 | data[i + 1]
                if glyph == 0 or glyph >= count:
                    self.fail("glyphs", "glyph %d the font lacks shown in %s" % (glyph, where))

    def check_content(self, holder, where, resources=None):
        depth = 0
        try:
            operations = pikepdf.parse_content_stream(holder)
        except pikepdf.PdfError as error:
            self.fail("content", "%s cannot be read: %s" % (where, error))
            return
        if resources is None:
            resources = holder.get("/Resources")
        fonts = resources.get("/Font") if isinstance(resources, Dictionary) else None
        text = [None, 0]  # the font and the text rendering mode in force
        saved = []
        for operands, operator in operations:
            op = str(operator)
            if op == "q":
                saved.append(list(text))
            elif op == "Q" and saved:
                text = saved.pop()
            elif op == "Tf" and operands and isinstance(fonts, Dictionary):
                text[0] = fonts.get(str(operands[0]))
            elif op == "Tr" and operands:
                text[1] = int(operands[0])
            elif op in ("Tj", "TJ", "'", "\""):
                self.check_shown_glyphs(text[0], text[1], operands, where)
            elif op == "INLINE IMAGE" and operands:
                self.check_inline_image(operands[0], where)
            if op == "q":
                depth += 1
                if depth > MAX_Q_NESTING:
                    self.fail("limits", "q nested deeper than %d in %s" % (MAX_Q_NESTING, where))
            elif op == "Q":
                depth -= 1
            if self.part == 1:
                for value in operands:
                    if isinstance(value, (int, float)) or type(value).__name__ == "Decimal":
                        try:
                            if abs(float(value)) > 32767:
                                self.fail("limits", "number %s in the content of %s" % (value, where))
                        except (TypeError, ValueError):
                            pass

    def check_limits(self):
        if len(self.pdf.objects) > MAX_OBJECTS:
            self.fail("limits", "%d indirect objects" % len(self.pdf.objects))
        for obj in self.pdf.objects:
            if isinstance(obj, (Dictionary, Array, Stream)):
                self.check_value(obj, "object %d" % obj.objgen[0])
        for number, page in enumerate(self.pdf.pages, 1):
            self.check_content(page.obj, "page %d" % number)
        for obj in self.pdf.objects:
            if isinstance(obj, Stream) and obj.get("/Subtype") == Name.Form:
                self.check_content(obj, "form %d" % obj.objgen[0])
            elif isinstance(obj, Dictionary) and obj.get("/Subtype") == Name.Type3:
                # Glyph procedures draw with the font's resources.
                procs = obj.get("/CharProcs")
                for name in (procs.keys() if isinstance(procs, Dictionary) else []):
                    proc = procs[name]
                    if isinstance(proc, Stream):
                        self.check_content(proc, "glyph %s of font %d" % (name, obj.objgen[0]),
                                           obj.get("/Resources"))

    def run(self):
        self.check_actions()
        if self.part == "x":
            return
        if self.pdf.is_encrypted:
            self.fail("encryption", "the file is encrypted")
        xmp = self.xmp_text()
        self.check_identification(xmp)
        self.check_output_intent()
        if self.flattened:
            self.check_layers()
        elif self.part != 1:
            self.check_layer_names()
        if self.part != 1:
            self.check_group_spaces()
        if self.part != 1:
            for number, page in enumerate(self.pdf.pages, 1):
                if "/PresSteps" in page.obj:
                    self.fail("presentation", "/PresSteps on page %d" % number)
        if self.part == 1:
            self.check_transparency()
            self.check_jpeg2000()
            if "/OCProperties" in self.pdf.Root:
                self.fail("layers", "optional content in PDF/A-1")
        self.check_attachments(xmp)
        self.check_truetype_cmaps()
        self.check_streams()
        self.check_thumbnails()
        self.check_annotation_appearances()
        if self.source:
            self.check_default_spaces(self.source)
        self.check_limits()


def check(path, part, flattened, source=None):
    """The violation lines of one file (converted from source, when given)."""
    part = part if part == "x" else int(part)
    try:
        pdf = pikepdf.open(path)
    except Exception as error:  # any reading failure is a verdict
        return ["unreadable: %s" % error]
    with pdf:
        checker = Checker(pdf, part, flattened, source)
        checker.run()
        return checker.out


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--serve":
        return serve_requests.serve(
            lambda fields: check(fields[0], fields[1], fields[2] == "flattened", fields[3] if len(fields) > 3 else None))
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    source = sys.argv[4] if len(sys.argv) > 4 else None
    for line in check(sys.argv[1], sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == "flattened", source):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
