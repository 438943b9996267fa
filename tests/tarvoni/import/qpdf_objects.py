"""qpdf's JSON form of a PDF file, for the fact printers beside this file."""
import json
import subprocess


def load(path, *keys, clean=False):
    """The JSON qpdf writes for the file, limited to the given top-level keys;
    None when qpdf cannot read the file (warnings are fine unless the file
    must be clean)."""
    run = subprocess.run(["qpdf", "--json"] + ["--json-key=" + k for k in keys] + [path],
                         capture_output=True, check=False)
    if run.returncode not in ((0,) if clean else (0, 3)):
        return None
    return json.loads(run.stdout)


def resolver(objects):
    """get(node): the value a reference names (a stream by its dictionary),
    followed through at most 20 references; None for a missing object."""
    def get(node, depth=0):
        while isinstance(node, str) and node.endswith(" R") and depth < 20:
            entry = objects.get("obj:" + node)
            if entry is None:
                return None
            node = entry["stream"]["dict"] if "stream" in entry else entry.get("value")
            depth += 1
        return node
    return get
