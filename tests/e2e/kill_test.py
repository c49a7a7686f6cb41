#!/usr/bin/env python3
"""A build killed (SIGKILL) while it delivers the figure PDFs: the next build delivers every
current figure with exit 0, takes none of its own PDFs for the user's, and leaves none stale.
Killed after the first PDF was replaced and after the half of them were.

Usage: kill_test.py KOLVANE_EXECUTABLE SOURCE_DIR
"""

import os
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

kolvane, source = str(Path(sys.argv[1]).resolve()), Path(sys.argv[2])
sys.path.insert(0, str(source))
from benchmarks.routes.document import fresh_copy, write_template  # noqa: E402

COUNT = 12


def build(doc, *options):
    return subprocess.run([kolvane, "build", *options, "main.tex"], cwd=doc, capture_output=True,
                          text=True, stdin=subprocess.DEVNULL)


def edit_every_label(doc):
    master = doc / "main.tex"
    text = master.read_text()
    master.write_text(text.replace(" in s}", " in ms}") if " in s}" in text
                      else text.replace(" in ms}", " in s}"))


def killed_while_delivering(doc, replaced):
    """Starts a build and kills it once `replaced` figure PDFs have been written anew."""
    pdfs = sorted(doc.glob("fig*.pdf"))
    before = {pdf: pdf.stat().st_mtime_ns for pdf in pdfs}
    run = subprocess.Popen([kolvane, "build", "--quiet", "main.tex"], cwd=doc,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while run.poll() is None:
        if sum(pdf.stat().st_mtime_ns != before[pdf] for pdf in pdfs) >= replaced:
            os.kill(run.pid, signal.SIGKILL)
            break
    run.wait()


failures = 0
with tempfile.TemporaryDirectory(prefix="kolvane killed ") as work:
    work = Path(work)
    write_template(work / "template", COUNT)
    doc, reference = work / "doc", work / "reference"
    fresh_copy(work / "template", doc, "psfrag")
    fresh_copy(work / "template", reference, "psfrag")
    if build(doc).returncode != 0:
        sys.exit("FAIL: the first build failed")
    for replaced in (1, COUNT // 2):
        edit_every_label(doc)
        edit_every_label(reference)
        killed_while_delivering(doc, replaced)
        again = build(doc)
        if build(reference).returncode != 0:
            sys.exit("FAIL: the reference build failed")
        stale = [pdf.name for pdf in sorted(reference.glob("fig*.pdf"))
                 if pdf.read_bytes() != (doc / pdf.name).read_bytes()]
        said = again.stderr.strip()
        if again.returncode != 0 or "changed since kolvane wrote it" in said or stale:
            failures += 1
            print(f"FAIL: killed after {replaced} replaced: exit {again.returncode}, "
                  f"stale {stale}: {said}")
        else:
            print(f"ok: killed after {replaced} replaced: {said.splitlines()[-1]}")
sys.exit(1 if failures else 0)
