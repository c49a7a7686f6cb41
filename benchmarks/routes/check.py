"""The pdftotext check of a route's final PDF."""

import re
import subprocess

from .document import labels

RAW_TAG = re.compile(r"TAG[XYAB]\d+")
CAPTION = re.compile(r"Plot\s+number\s+(\d+)\.")


def check_pdf(pdf, count, sentence=None):
    """None when the PDF shows all 4*count labels whole, each figure's above its own
    caption, no raw tag and, if given, the sentence of the last prose edit; else what is
    wrong."""
    if not pdf.exists():
        return f"{pdf.name} was not written"
    res = subprocess.run(["pdftotext", "-q", str(pdf), "-"], capture_output=True, text=True)
    if res.returncode != 0:
        return "pdftotext could not read it"
    text = res.stdout
    whole = re.sub(r"\s+", "", text)
    # A figure PDF that went to the wrong file shows all the labels, but above another
    # figure's caption: the text between two captions must hold the labels of the second.
    # (Extra label text there is not counted: psfrag can leave unused labels as text
    # outside a figure's box, where nobody sees them.)
    above = {}
    start = 0
    for caption in CAPTION.finditer(text):
        above[int(caption.group(1))] = re.sub(r"\s+", "", text[start:caption.start()])
        start = caption.end()
    missing, misplaced = [], []
    for n in range(1, count + 1):
        lost = [label for label in labels(n) if label not in whole]
        missing += lost
        if not lost and not all(label in above.get(n, "") for label in labels(n)):
            misplaced.append(n)
    raw = sorted(set(RAW_TAG.findall(text)))
    problems = []
    if missing:
        problems.append(f"{len(missing)} of {4 * count} labels missing or cut off "
                        f"(e.g. {missing[0]})")
    if raw:
        problems.append(f"{len(raw)} raw tags left (e.g. {raw[0]})")
    if misplaced:
        problems.append(f"labels of {len(misplaced)} figures not above their caption "
                        f"(e.g. figure {misplaced[0]})")
    if sentence and re.sub(r"\s+", "", sentence) not in whole:
        problems.append(f"the edited sentence is not there ({sentence!r})")
    return "; ".join(problems) or None
