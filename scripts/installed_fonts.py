"""Installed font files, found through fontconfig as the engine finds them:
by a fontconfig pattern, never by a path of our own.

    font_file("DejaVu Sans:style=Book")
    font_folder("Nimbus Sans:style=Regular", ".t1")   # beside their AFMs
"""
import os
import subprocess
import sys


def _same_name(a, b):
    # Family names compare as fontconfig compares them: ignoring case and blanks.
    return a.replace(" ", "").lower() == b.replace(" ", "").lower()


def font_file(pattern, extension=""):
    """The file of the installed font fontconfig matches to `pattern`; with
    `extension`, the first file of that ending in fontconfig's order of
    preference (a Type 1 program is installed as ".t1" beside its metrics and
    as ".pfb"). Exits with a message when the family asked for is missing:
    fontconfig itself would settle for another one."""
    family = pattern.split(":")[0]
    listed = subprocess.run(["fc-match", "--all", "-f", "%{family}\t%{file}\n", pattern],
                            capture_output=True, text=True, check=True).stdout
    for line in listed.splitlines():
        families, _, path = line.partition("\t")
        if path.endswith(extension) and any(_same_name(f, family) for f in families.split(",")):
            return path
    sys.exit("font %r%s is not installed; scripts/install-deps installs the fonts used"
             % (pattern, " in a %r file" % extension if extension else ""))


def font_folder(pattern, extension=""):
    """The folder of font_file(pattern, extension)."""
    return os.path.dirname(font_file(pattern, extension))
