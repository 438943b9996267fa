#!/usr/bin/env python3
"""Checks the media annotations of a document against what the PDF
reference requires of them and of their companion dictionaries, as qpdf
reads the file:

  movie, screen, sound, 3D and rich-media annotations; movie and movie
  activation dictionaries; renditions; sound streams; 3D streams, 3D
  activation, views with their projection, rendering mode, lighting,
  background and nodes; rich-media content, configurations, instances,
  parameters, settings, activation, deactivation and presentation; 3D
  external data of markup annotations; go-to-3D-view and
  rich-media-execute actions.

Prints "checked KIND" once for every kind of dictionary it found (sorted),
then "fault KIND: TEXT" for every missing required key or value of the
wrong type. Takes the file's path as its one argument; prints "error" when
qpdf cannot read the file.
"""
import json
import subprocess
import sys


def main(path):
    run = subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=False)
    if run.returncode not in (0, 3):
        print("error")
        return
    objects = json.loads(run.stdout)["qpdf"][1]
    checked = set()
    faults = []
    seen = set()

    def entry(node):
        """(dict, is_stream, ref) of a value; a reference is followed."""
        ref = None
        for _ in range(50):
            if isinstance(node, str) and node.endswith(" R"):
                ref = node
                obj = objects.get("obj:" + node)
                if obj is None:
                    return None, False, ref
                if "stream" in obj:
                    return obj["stream"]["dict"], True, ref
                node = obj.get("value")
                continue
            break
        return node, False, ref

    def value(node):
        return entry(node)[0]

    def is_name(v, allowed=None):
        return isinstance(v, str) and v.startswith("/") and (allowed is None or v[1:] in allowed)

    def is_text(v):
        return isinstance(v, str) and (v.startswith("u:") or v.startswith("b:"))

    def is_number(v):
        return isinstance(v, (int, float)) and not isinstance(v, bool)

    def is_int(v):
        return isinstance(v, int) and not isinstance(v, bool)

    def is_numbers(v, count=None):
        return isinstance(v, list) and all(is_number(value(x)) for x in v) and (count is None or len(v) == count)

    def fault(kind, text):
        faults.append("fault %s: %s" % (kind, text))

    def need(kind, d, key, test, what, required=True):
        if key not in d:
            if required:
                fault(kind, "%s missing" % key)
            return None
        v = value(d[key])
        if not test(v):
            fault(kind, "%s is not %s: %r" % (key, what, d[key]))
        return v

    def once(node, kind):
        _, _, ref = entry(node)
        key = (ref or id(node), kind)
        if ref and key in seen:
            return False
        seen.add(key)
        checked.add(kind)
        return True

    def filespec(kind, node):
        v, stream, _ = entry(node)
        if is_text(v):
            return
        if not isinstance(v, dict) or stream:
            fault(kind, "file specification is neither a string nor a dictionary")
            return
        if "/F" not in v and "/UF" not in v and "/FS" not in v:
            fault(kind, "file specification names no file")

    def action(node, owner=None):
        d = value(node)
        if not isinstance(d, dict):
            return
        s = d.get("/S")
        if s == "/Rendition" and once(node, "Rendition action"):
            if "/OP" in d:
                need("Rendition action", d, "/OP", lambda v: is_int(v) and 0 <= v <= 4, "0 to 4")
                an = need("Rendition action", d, "/AN", lambda v: isinstance(v, dict), "an annotation")
                if isinstance(an, dict) and an.get("/Subtype") != "/Screen":
                    fault("Rendition action", "/AN is no screen annotation")
            elif "/JS" not in d:
                fault("Rendition action", "neither /OP nor /JS")
            r = need("Rendition action", d, "/R", lambda v: isinstance(v, dict), "a dictionary", "/OP" in d
                     and value(d["/OP"]) in (0, 4))
            if isinstance(r, dict):
                checked.add("Rendition")
                need("Rendition", r, "/S", lambda v: is_name(v, ("MR", "SR")), "/MR or /SR")
                c = value(r.get("/C"))
                if isinstance(c, dict):
                    checked.add("Media clip")
                    need("Media clip", c, "/S", lambda v: is_name(v, ("MCD", "MCS")), "/MCD or /MCS")
                    if c.get("/S") == "/MCD" and "/D" in c:
                        filespec("Media clip", c["/D"])
        elif s == "/RichMediaExecute" and once(node, "RichMediaExecute action"):
            ta = need("RichMediaExecute action", d, "/TA", lambda v: isinstance(v, dict), "an annotation")
            if isinstance(ta, dict) and ta.get("/Subtype") != "/RichMedia":
                fault("RichMediaExecute action", "/TA is no rich-media annotation")
            if "/TI" in d:
                instance(d["/TI"])
            cmd = need("RichMediaExecute action", d, "/CMD", lambda v: isinstance(v, dict), "a dictionary")
            if isinstance(cmd, dict):
                checked.add("RichMediaCommand")
                need("RichMediaCommand", cmd, "/C", is_text, "a text string")
        elif s == "/GoTo3DView" and once(node, "GoTo3DView action"):
            ta = need("GoTo3DView action", d, "/TA", lambda v: isinstance(v, dict), "an annotation")
            if isinstance(ta, dict) and ta.get("/Subtype") != "/3D":
                fault("GoTo3DView action", "/TA is no 3D annotation")
            v = need("GoTo3DView action", d, "/V",
                     lambda v: isinstance(v, dict) or is_int(v) or is_text(v) or is_name(v, ("F", "L", "N", "P", "D")),
                     "a view, an index, a name or a text")
            if isinstance(v, dict):
                view(d["/V"])

    def view(node):
        d = value(node)
        if not isinstance(d, dict) or not once(node, "3DView"):
            return
        k = "3DView"
        need(k, d, "/Type", lambda v: v == "/3DView", "/3DView", False)
        need(k, d, "/XN", is_text, "a text string")
        ms = need(k, d, "/MS", lambda v: is_name(v, ("M", "U3D")), "/M or /U3D", False)
        if ms == "/M":
            need(k, d, "/C2W", lambda v: is_numbers(v, 12), "12 numbers")
        elif ms == "/U3D":
            need(k, d, "/U3DPath", lambda v: is_text(v) or (isinstance(v, list) and all(is_text(x) for x in v)),
                 "a text string or an array of them")
        need(k, d, "/CO", is_number, "a number", False)
        p = need(k, d, "/P", lambda v: isinstance(v, dict), "a dictionary", False)
        if isinstance(p, dict):
            checked.add("3D projection")
            sub = need("3D projection", p, "/Subtype", lambda v: is_name(v, ("O", "P")), "/O or /P")
            need("3D projection", p, "/FOV", lambda v: is_number(v) and 0 <= v <= 180, "0 to 180", sub == "/P")
            need("3D projection", p, "/PS", lambda v: is_number(v) or is_name(v, ("W", "H", "Min", "Max")),
                 "a number or /W /H /Min /Max", False)
            need("3D projection", p, "/OS", is_number, "a number", False)
            need("3D projection", p, "/CS", lambda v: is_name(v, ("XNF", "ANF")), "/XNF or /ANF", False)
        rm = need(k, d, "/RM", lambda v: isinstance(v, dict), "a dictionary", False)
        if isinstance(rm, dict):
            checked.add("3D rendering mode")
            need("3D rendering mode", rm, "/Subtype", is_name, "a name")
            need("3D rendering mode", rm, "/CV", is_number, "a number", False)
            need("3D rendering mode", rm, "/O", is_number, "a number", False)
        ls = need(k, d, "/LS", lambda v: isinstance(v, dict), "a dictionary", False)
        if isinstance(ls, dict):
            checked.add("3D lighting")
            need("3D lighting", ls, "/Subtype", is_name, "a name")
        bg = need(k, d, "/BG", lambda v: isinstance(v, dict), "a dictionary", False)
        if isinstance(bg, dict):
            checked.add("3D background")
            need("3D background", bg, "/C", is_numbers, "an array of numbers", False)
            need("3D background", bg, "/CS", is_name, "a name", False)
            need("3D background", bg, "/EA", lambda v: isinstance(v, bool), "a boolean", False)
        nodes = need(k, d, "/NA", lambda v: isinstance(v, list), "an array", False)
        for n in nodes or []:
            nd = value(n)
            checked.add("3DNode")
            if not isinstance(nd, dict):
                fault("3DNode", "not a dictionary")
                continue
            need("3DNode", nd, "/N", is_text, "a text string")
            need("3DNode", nd, "/M", lambda v: is_numbers(v, 12), "12 numbers", False)
            need("3DNode", nd, "/O", is_number, "a number", False)
            need("3DNode", nd, "/V", lambda v: isinstance(v, bool), "a boolean", False)

    def instance(node):
        d = value(node)
        if not once(node, "RichMediaInstance"):
            return
        if not isinstance(d, dict):
            fault("RichMediaInstance", "not a dictionary")
            return
        need("RichMediaInstance", d, "/Subtype", lambda v: is_name(v, ("3D", "Flash", "Sound", "Video")),
             "/3D /Flash /Sound or /Video", False)
        if need("RichMediaInstance", d, "/Asset", lambda v: isinstance(v, dict), "a file specification") is not None:
            filespec("RichMediaInstance", d["/Asset"])
        params = need("RichMediaInstance", d, "/Params", lambda v: isinstance(v, dict), "a dictionary", False)
        if isinstance(params, dict):
            checked.add("RichMediaParams")
            need("RichMediaParams", params, "/Binding", lambda v: is_name(v, ("None", "Foreground", "Background",
                                                                                "Material")), "a binding", False)
            if "/FlashVars" in params:
                fv, stream, _ = entry(params["/FlashVars"])
                if not (is_text(fv) or stream):
                    fault("RichMediaParams", "/FlashVars is neither text nor a stream")
            need("RichMediaParams", params, "/CuePoints", lambda v: isinstance(v, list), "an array", False)

    def rich_media(d):
        content = need("RichMedia", d, "/RichMediaContent", lambda v: isinstance(v, dict), "a dictionary")
        if isinstance(content, dict):
            checked.add("RichMediaContent")
            assets = need("RichMediaContent", content, "/Assets", lambda v: isinstance(v, dict), "a name tree", False)
            if isinstance(assets, dict):
                names = value(assets.get("/Names"))
                if not isinstance(names, list) and "/Kids" not in assets:
                    fault("RichMediaContent", "/Assets is no name tree")
                for i in range(1, len(names or []), 2):
                    checked.add("Asset")
                    filespec("Asset", names[i])
            configs = need("RichMediaContent", content, "/Configurations", lambda v: isinstance(v, list), "an array",
                           False)
            for c in configs or []:
                cd = value(c)
                if not isinstance(cd, dict) or not once(c, "RichMediaConfiguration"):
                    continue
                need("RichMediaConfiguration", cd, "/Subtype",
                     lambda v: is_name(v, ("3D", "Flash", "Sound", "Video")), "/3D /Flash /Sound or /Video", False)
                instances = need("RichMediaConfiguration", cd, "/Instances", lambda v: isinstance(v, list), "an array")
                for i in instances or []:
                    instance(i)
            for v in value(content.get("/Views")) or []:
                view(v)
        settings = need("RichMedia", d, "/RichMediaSettings", lambda v: isinstance(v, dict), "a dictionary", False)
        if isinstance(settings, dict):
            checked.add("RichMediaSettings")
            act = need("RichMediaSettings", settings, "/Activation", lambda v: isinstance(v, dict), "a dictionary",
                       False)
            if isinstance(act, dict):
                checked.add("RichMediaActivation")
                need("RichMediaActivation", act, "/Condition", lambda v: is_name(v, ("XA", "PO", "PV")),
                     "/XA /PO or /PV", False)
                pres = need("RichMediaActivation", act, "/Presentation", lambda v: isinstance(v, dict),
                            "a dictionary", False)
                if isinstance(pres, dict):
                    checked.add("RichMediaPresentation")
                    need("RichMediaPresentation", pres, "/Style", lambda v: is_name(v, ("Embedded", "Windowed")),
                         "/Embedded or /Windowed", False)
                    for key in ("/Toolbar", "/NavigationPane", "/Transparent", "/PassContextClick"):
                        need("RichMediaPresentation", pres, key, lambda v: isinstance(v, bool), "a boolean", False)
                if "/View" in act:
                    view(act["/View"])
            deact = need("RichMediaSettings", settings, "/Deactivation", lambda v: isinstance(v, dict),
                         "a dictionary", False)
            if isinstance(deact, dict):
                checked.add("RichMediaDeactivation")
                need("RichMediaDeactivation", deact, "/Condition", lambda v: is_name(v, ("XD", "PC", "PI")),
                     "/XD /PC or /PI", False)

    def three_d(d):
        art, stream, _ = entry(d.get("/3DD"))
        if art is None:
            fault("3D", "/3DD missing")
        elif stream:
            checked.add("3D stream")
            need("3D stream", art, "/Type", lambda v: v == "/3D", "/3D", False)
            need("3D stream", art, "/Subtype", lambda v: is_name(v, ("U3D", "PRC")), "/U3D or /PRC")
            for v in value(art.get("/VA")) or []:
                view(v)
            if "/DV" in art and isinstance(value(art["/DV"]), dict):
                view(art["/DV"])
        elif isinstance(art, dict):
            checked.add("3D reference")
            inner, inner_stream, _ = entry(art.get("/3DD"))
            if not inner_stream:
                fault("3D reference", "/3DD is no stream")
        else:
            fault("3D", "/3DD is neither a stream nor a dictionary")
        act = need("3D", d, "/3DA", lambda v: isinstance(v, dict), "a dictionary", False)
        if isinstance(act, dict):
            checked.add("3D activation")
            for key, allowed in (("/A", ("PO", "PV", "XA")), ("/AIS", ("I", "L")), ("/D", ("PC", "PI", "XD")),
                                 ("/DIS", ("U", "I", "L"))):
                need("3D activation", act, key, lambda v, a=allowed: is_name(v, a), "one of " + " ".join(allowed), False)
            for key in ("/TB", "/NP", "/Transparent"):
                need("3D activation", act, key, lambda v: isinstance(v, bool), "a boolean", False)
        need("3D", d, "/3DB", lambda v: is_numbers(v, 4), "a rectangle", False)
        need("3D", d, "/3DI", lambda v: isinstance(v, bool), "a boolean", False)
        dv = need("3D", d, "/3DV", lambda v: isinstance(v, dict) or is_int(v) or is_text(v) or is_name(v),
                  "a view, an index, a name or a text", False)
        if isinstance(dv, dict):
            view(d["/3DV"])

    def ex_data(node):
        d = value(node)
        if not isinstance(d, dict) or d.get("/Subtype") != "/Markup3D" or not once(node, "3D external data"):
            return
        k = "3D external data"
        need(k, d, "/Type", lambda v: v == "/ExData", "/ExData", False)
        a = need(k, d, "/3DA", lambda v: isinstance(v, dict) or is_text(v), "a 3D annotation or its name")
        if isinstance(a, dict) and a.get("/Subtype") != "/3D":
            fault(k, "/3DA is no 3D annotation")
        if "/3DV" in d:
            view(d["/3DV"])
        need(k, d, "/MD5", is_text, "a byte string", False)

    for key, obj in objects.items():
        if not key.startswith("obj:"):
            continue
        d = obj.get("value")
        if isinstance(d, dict) and d.get("/Type") == "/Catalog":
            if "/OpenAction" in d:
                action(d["/OpenAction"])
            for event in (value(d.get("/AA")) or {}).values():
                action(event)
        if not isinstance(d, dict) or d.get("/Type") != "/Page" or not isinstance(d.get("/Annots"), list):
            continue
        for node in value(d["/Annots"]) or []:
            a = value(node)
            if not isinstance(a, dict):
                continue
            sub = a.get("/Subtype")
            if "/A" in a and isinstance(value(a["/A"]), dict):
                action(a["/A"])
            for event in (value(a.get("/AA")) or {}).values():
                action(event)
            if "/ExData" in a:
                ex_data(a["/ExData"])
            if sub == "/Movie":
                checked.add("Movie")
                m = need("Movie", a, "/Movie", lambda v: isinstance(v, dict), "a dictionary")
                if isinstance(m, dict):
                    if "/F" in m:
                        filespec("Movie", m["/F"])
                    else:
                        fault("Movie", "/F missing")
                    need("Movie", m, "/Aspect", lambda v: is_numbers(v, 2), "two numbers", False)
                    need("Movie", m, "/Rotate", lambda v: is_int(v) and v % 90 == 0, "a multiple of 90", False)
                    if "/Poster" in m:
                        p, stream, _ = entry(m["/Poster"])
                        if not (isinstance(p, bool) or stream):
                            fault("Movie", "/Poster is neither a boolean nor a stream")
                act = value(a.get("/A"))
                if isinstance(act, dict):
                    checked.add("Movie activation")
                    k = "Movie activation"
                    need(k, act, "/Mode", lambda v: is_name(v, ("Once", "Open", "Repeat", "Palindrome")), "a play mode",
                         False)
                    need(k, act, "/Rate", is_number, "a number", False)
                    need(k, act, "/Volume", lambda v: is_number(v) and -1 <= v <= 1, "-1 to 1", False)
                    need(k, act, "/FWScale", lambda v: isinstance(v, list) and len(v) == 2 and all(
                        is_int(value(x)) and value(x) > 0 for x in v), "two positive integers", False)
                    need(k, act, "/FWPosition", lambda v: is_numbers(v, 2), "two numbers", False)
                    need(k, act, "/ShowControls", lambda v: isinstance(v, bool), "a boolean", False)
                    need(k, act, "/Synchronous", lambda v: isinstance(v, bool), "a boolean", False)
                elif "/A" in a and not isinstance(act, bool):
                    fault("Movie", "/A is neither a boolean nor a dictionary")
            elif sub == "/Screen":
                checked.add("Screen")
                mk = need("Screen", a, "/MK", lambda v: isinstance(v, dict), "a dictionary", False)
                if isinstance(mk, dict):
                    checked.add("Screen MK")
                    need("Screen MK", mk, "/R", lambda v: is_int(v) and v % 90 == 0, "a multiple of 90", False)
                    need("Screen MK", mk, "/BC", is_numbers, "a colour", False)
                    need("Screen MK", mk, "/BG", is_numbers, "a colour", False)
                    need("Screen MK", mk, "/CA", is_text, "a text string", False)
                    if "/I" in mk and not entry(mk["/I"])[1]:
                        fault("Screen MK", "/I is no stream")
                need("Screen", a, "/T", is_text, "a text string", False)
            elif sub == "/Sound":
                checked.add("Sound")
                s, stream, _ = entry(a.get("/Sound"))
                if not stream:
                    fault("Sound", "/Sound is no stream")
                else:
                    checked.add("Sound stream")
                    need("Sound stream", s, "/R", is_number, "a number")
                    need("Sound stream", s, "/C", is_int, "an integer", False)
                    need("Sound stream", s, "/B", is_int, "an integer", False)
                    need("Sound stream", s, "/E", lambda v: is_name(v, ("Raw", "Signed", "muLaw", "ALaw")),
                         "an encoding", False)
            elif sub == "/3D":
                checked.add("3D")
                three_d(a)
            elif sub == "/RichMedia":
                checked.add("RichMedia")
                rich_media(a)
    for kind in sorted(checked):
        print("checked", kind)
    for f in faults:
        print(f)


if __name__ == "__main__":
    main(sys.argv[1])
