#!/usr/bin/env python3
"""Compares label words of a typeset document with a reference typesetting of the same document.

Usage: ink_compare.py --level exact|whole REFERENCE.pdf FINAL.pdf WORD...

Every occurrence of WORD in REFERENCE.pdf (a pdftotext word equal to WORD, a stop after it or
not) is paired with one in FINAL.pdf: the k-th on a page with the k-th on the same page, in
pdftotext's reading order. Each pair prints one line, `ok ...` or `FAIL ...`. A reference word
with no counterpart fails; where the final page holds only a part of it in its place (text
that a clip cut off), the line says so and gives the ink.

Ink is the sum of 255 - grey over a box's pixels, both pages rendered by pdftoppm -gray at 100
dpi, the box being the word's pdftotext box widened by 1 pt on every side.
  exact  the word sits in the same place: its start and end along the baseline within 2 pt of
         the reference's, its centre across the baseline within 4 pt; and the final page has
         90 to 115 % of the reference's ink in the reference's box.
  whole  the final page has at least 90 % of the reference's ink, each measured in its own
         word's box and taken for the size of the word's box (a label of a figure scaled into
         its width is scaled too): nothing is cut off, wherever the word went and whatever its
         size.

Turned words: pdftotext gives a turned word an upright box, so the box's shape decides. A word
of three or more characters whose box is at least 1.5 times as tall as wide runs up the page
(no upright word of three letters is that narrow); shorter words count as upright. A turned
word's start is its lower end, where text turned by +90 degrees begins. Offsets are final minus
reference, + to the right or upwards on the page.

Exit status: 0 when every pair is ok, 1 when any fails or a word is missing from either
document (missing from the reference: the test asks for a word its document does not show),
2 on a usage error or when a poppler tool fails.
"""

import argparse
import sys
import tempfile
from dataclasses import dataclass

from pdf_measure import ToolError, render_page, words_of

ALONG_TOLERANCE = 2.0
ACROSS_TOLERANCE = 4.0
EXACT_INK = (0.90, 1.15)
WHOLE_INK = 0.90
INK_MARGIN = 1.0


def is_turned(word, box):
    return len(word) >= 3 and box.height >= 1.5 * box.width


def occurrences(words, label):
    """The words equal to LABEL, by page, in reading order."""
    by_page = {}
    for word in words:
        if word.text == label or word.text.rstrip(".,;:") == label:
            by_page.setdefault(word.page, []).append(word)
    return by_page


@dataclass
class Place:
    start: float
    end: float
    across: float

    def faults(self):
        return [name for name, value, limit in (("start", self.start, ALONG_TOLERANCE),
                                                 ("end", self.end, ALONG_TOLERANCE),
                                                 ("across", self.across, ACROSS_TOLERANCE))
                if abs(value) > limit]


def place_offsets(reference, final, turned):
    """Final minus reference, + rightwards or upwards."""
    if turned:
        return Place(start=reference.bottom - final.bottom, end=reference.top - final.top,
                     across=(final.left + final.right - reference.left - reference.right) / 2)
    return Place(start=final.left - reference.left, end=final.right - reference.right,
                 across=(reference.top + reference.bottom - final.top - final.bottom) / 2)


def overlap(a, b):
    return a.left < b.right and b.left < a.right and a.top < b.bottom and b.top < a.bottom


def fragments(final_words, label, reference):
    """Final words in the reference word's place that hold only a part of LABEL: text cut off
    where a clip or a page edge ended it."""
    return [word for word in final_words
            if word.page == reference.page and word.text and word.text != label
            and word.text in label and overlap(word.box, reference.box)]


class Pages:
    """Rendered pages of both documents, each rendered once."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.cache = {}

    def ink(self, pdf, page, box):
        if (pdf, page) not in self.cache:
            self.cache[pdf, page] = render_page(pdf, page, self.scratch)
        return self.cache[pdf, page].ink(box.widened(INK_MARGIN))


def compare_pair(level, label, reference, final, pages, args):
    """The line for one reference occurrence and its final counterpart, and whether it is ok."""
    turned = is_turned(label, reference.box)
    reference_ink = pages.ink(args.reference, reference.page, reference.box)
    if reference_ink == 0:
        return False, "no ink in the reference's box: the test is wrong"
    ink_box = reference.box if level == "exact" else final.box
    ratio = pages.ink(args.final, final.page, ink_box) / reference_ink
    if level == "whole":
        # A figure scaled into its width scales its labels too: their ink goes with their area.
        scale = final.box.area() / max(reference.box.area(), 1e-9)
        ratio /= scale
        ok = ratio >= WHOLE_INK
        due = "" if ok else f" (at least {100 * WHOLE_INK:.0f} % due)"
        return ok, f"ink {100 * ratio:.0f} % in its own box, for its size{due}"
    percent = f"{100 * ratio:.0f} %"
    low, high = EXACT_INK
    ink_ok = low <= ratio <= high
    place = place_offsets(reference.box, final.box, turned)
    faults = place.faults()
    parts = [f"ink {percent}" + ("" if ink_ok else f" (not {100 * low:.0f} to {100 * high:.0f} %)")]
    for name in ("start", "end", "across"):
        limit = ACROSS_TOLERANCE if name == "across" else ALONG_TOLERANCE
        text = f"{name} {getattr(place, name):+.1f} pt"
        parts.append(text + (f" (over {limit:.0f} pt)" if name in faults else ""))
    return ink_ok and not faults, ", ".join(parts)


def unpaired_line(label, reference, final_words, pages, args):
    """The failure for a reference occurrence that the final page lacks."""
    parts = fragments(final_words, label, reference)
    if parts:
        ratio = (pages.ink(args.final, reference.page, reference.box)
                 / max(1, pages.ink(args.reference, reference.page, reference.box)))
        shown = " ".join(f'"{word.text}"' for word in parts)
        return (f"cut, {args.final} shows {shown} there: "
                f"ink {100 * ratio:.0f} % in the reference's box")
    elsewhere = sorted(set(occurrences(final_words, label)) - {reference.page})
    hint = f" (it shows it on page {', '.join(map(str, elsewhere))})" if elsewhere else ""
    return f"missing in {args.final}{hint}"


def compare_word(level, label, reference_words, final_words, pages, args):
    """Prints the lines for LABEL; returns whether they are all ok."""
    in_reference = occurrences(reference_words, label)
    in_final = occurrences(final_words, label)
    if not in_reference:
        print(f"FAIL {label}: not in the reference {args.reference}: the test is wrong")
        return False
    all_ok = True
    for page, references in sorted(in_reference.items()):
        finals = in_final.get(page, [])
        for k, reference in enumerate(references):
            where = f"page {page}"
            if len(references) > 1:
                where += f" ({k + 1} of {len(references)})"
            if is_turned(label, reference.box):
                where += ", turned"
            if k < len(finals):
                ok, text = compare_pair(level, label, reference, finals[k], pages, args)
            else:
                ok, text = False, unpaired_line(label, reference, final_words, pages, args)
            print(f"{'ok' if ok else 'FAIL'} {label} {where}: {text}")
            all_ok = all_ok and ok
    return all_ok


def main():
    parser = argparse.ArgumentParser(description="Compare label words with a reference PDF.")
    parser.add_argument("--level", choices=("exact", "whole"), required=True)
    parser.add_argument("reference")
    parser.add_argument("final")
    parser.add_argument("words", nargs="+", metavar="WORD")
    args = parser.parse_args()
    try:
        reference_words = words_of(args.reference)
        final_words = words_of(args.final)
        with tempfile.TemporaryDirectory(prefix="ink_compare.") as scratch:
            pages = Pages(scratch)
            results = [compare_word(args.level, label, reference_words, final_words, pages, args)
                       for label in args.words]
    except ToolError as error:
        print(f"ink_compare.py: {error}", file=sys.stderr)
        return 2
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
