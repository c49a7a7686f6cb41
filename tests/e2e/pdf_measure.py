"""What ink_compare.py measures in a PDF: the words pdftotext finds, with their boxes, and the
ink of a box in the page as pdftoppm renders it in grey."""

import html.parser
import math
import os
import subprocess
from dataclasses import dataclass

DPI = 100


class ToolError(Exception):
    """A poppler tool failed or wrote something this module cannot read."""


@dataclass(frozen=True)
class Box:
    """A rectangle in PDF points, measured from the page's top left corner, y downwards."""

    left: float
    top: float
    right: float
    bottom: float

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def area(self):
        return self.width * self.height

    def widened(self, by):
        return Box(self.left - by, self.top - by, self.right + by, self.bottom + by)


@dataclass(frozen=True)
class Word:
    text: str
    page: int  # from 1
    box: Box


def run(command):
    try:
        return subprocess.run(command, check=True, capture_output=True).stdout
    except FileNotFoundError:
        raise ToolError(f"{command[0]} is not installed (poppler-utils)") from None
    except subprocess.CalledProcessError as error:
        message = error.stderr.decode(errors="replace").strip()
        raise ToolError(f"{' '.join(command)} failed: {message}") from None


class _BboxParser(html.parser.HTMLParser):
    """Reads pdftotext -bbox output: <page> elements holding <word xMin=.. yMin=..> elements."""

    def __init__(self):
        super().__init__()
        self.words = []
        self.page = 0
        self._box = None
        self._text = ""

    def handle_starttag(self, tag, attrs):
        if tag == "page":
            self.page += 1
        elif tag == "word":
            a = dict(attrs)
            self._box = Box(*(float(a[k]) for k in ("xmin", "ymin", "xmax", "ymax")))
            self._text = ""

    def handle_data(self, data):
        if self._box is not None:
            self._text += data

    def handle_endtag(self, tag):
        if tag == "word" and self._box is not None:
            self.words.append(Word(self._text.strip(), self.page, self._box))
            self._box = None


def words_of(pdf):
    """Every word of the PDF in pdftotext's reading order."""
    parser = _BboxParser()
    parser.feed(run(["pdftotext", "-bbox", pdf, "-"]).decode("utf-8", errors="replace"))
    parser.close()
    return parser.words


class GreyPage:
    """One page rendered by pdftoppm -gray: a width x height grid of bytes, 255 for white."""

    def __init__(self, pgm_bytes):
        fields, offset = _pgm_header(pgm_bytes)
        magic, width, height, maxval = fields
        if magic != b"P5" or int(maxval) != 255:
            raise ToolError(f"pdftoppm wrote no 8-bit binary PGM ({magic.decode()}, {maxval})")
        self.width, self.height = int(width), int(height)
        self.pixels = pgm_bytes[offset : offset + self.width * self.height]
        if len(self.pixels) != self.width * self.height:
            raise ToolError("pdftoppm wrote a short PGM")

    def ink(self, box):
        """The sum of 255 - grey over the pixels whose centres lie in BOX."""
        scale = DPI / 72
        first_column = max(0, math.ceil(box.left * scale - 0.5))
        last_column = min(self.width - 1, math.floor(box.right * scale - 0.5))
        first_row = max(0, math.ceil(box.top * scale - 0.5))
        last_row = min(self.height - 1, math.floor(box.bottom * scale - 0.5))
        if last_column < first_column:
            return 0
        count = last_column - first_column + 1
        total = 0
        for row in range(first_row, last_row + 1):
            start = row * self.width + first_column
            total += 255 * count - sum(self.pixels[start : start + count])
        return total


def _pgm_header(data):
    """The four header fields of a PGM and the offset of its pixels; '#' starts a comment."""
    fields, i = [], 0
    while len(fields) < 4:
        while i < len(data) and data[i : i + 1].isspace():
            i += 1
        if data[i : i + 1] == b"#":
            while i < len(data) and data[i : i + 1] not in (b"\n", b"\r"):
                i += 1
            continue
        start = i
        while i < len(data) and not data[i : i + 1].isspace():
            i += 1
        if start == i:
            raise ToolError("pdftoppm wrote a PGM without a complete header")
        fields.append(data[start:i])
    return fields, i + 1  # one whitespace byte ends the header


def render_page(pdf, page, scratch):
    """Page PAGE of PDF in grey at DPI, through a file in the directory SCRATCH."""
    prefix = os.path.join(scratch, f"page-{len(os.listdir(scratch))}")
    run(["pdftoppm", "-gray", "-r", str(DPI), "-f", str(page), "-l", str(page), "-singlefile",
         pdf, prefix])
    with open(prefix + ".pgm", "rb") as pgm:
        return GreyPage(pgm.read())
