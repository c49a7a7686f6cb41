"""The routes from the psfrag document to a PDF: how each is checked for, set up and run.

  kolvane build   kolvane build MASTER, then pdflatex
  kolvane --run   kolvane --run --target unix MASTER (from a directory with utils/), then pdflatex
  auto-pst-pdf    \\usepackage[crop=off]{auto-pst-pdf}, pdflatex -shell-escape
  pstool          \\pstool[...]{figN}{\\psfrag...}, pdflatex -shell-escape
  latex+dvips     latex, dvips and ps2pdf of the master: the floor, no per-figure PDFs

auto-pst-pdf runs with crop=off: its default crop=on needs pdfcrop for every run, and with
crop=off pst-pdf crops each picture itself (preview's tightpage), which gives the same
figures with one ghostscript pass less.
"""

import os
import shutil
import subprocess
from pathlib import Path

from .check import check_pdf
from .timing import timed

REPO = Path(__file__).resolve().parents[2]
MAX_PASSES = 3
PDFLATEX = ["pdflatex", "-interaction=nonstopmode"]


def pdflatex_passes(cmd, cwd, log, count, max_passes=MAX_PASSES):
    """pdflatex until the labels show (max_passes at most). Returns (seconds, passes, problem).

    The check between passes is not timed. nonstopmode carries on past errors, so a pass
    counts only when it rewrote the PDF, the PDF shows the labels and pdflatex exited 0."""
    total = 0.0
    problem = None
    pdf = cwd / "main.pdf"
    for passes in range(1, max_passes + 1):
        before = pdf.stat().st_mtime_ns if pdf.exists() else None
        seconds, status = timed(cmd, cwd, log, check=False, note=f"   (pass {passes})")
        total += seconds
        if pdf.exists() and pdf.stat().st_mtime_ns == before:
            problem = "main.pdf was not rewritten"  # a rerun must not pass on the old one
        else:
            problem = check_pdf(pdf, count)
        if problem is None and status != 0:
            problem = f"pdflatex exited with {status} (errors in the log)"
        if problem is None:
            break
    return total, passes, problem


def kpse_missing(*names):
    for name in names:
        res = subprocess.run(["kpsewhich", name], capture_output=True, text=True)
        if not res.stdout.strip():
            return f"{name} is not in the TeX tree"
    return None


class Route:
    name = ""
    key = ""
    flavour = "psfrag"  # which master of document.FLAVOURS the route starts from
    edits = False  # converts only what changed: timed after one figure is edited, too

    def available(self, ctx):
        """None when the route can run here, else why it is skipped."""
        return None

    def prepare(self, ctx, work):
        """Untimed set-up of a fresh copy."""

    def after_edit(self, phase, work, figure):
        """Untimed: what a user of the route must do after an edit for the route to see it."""

    def once(self, ctx, work, log, count):
        """One timed run: returns (seconds, pdflatex passes or None, problem or None)."""
        raise NotImplementedError


class KolvaneBuild(Route):
    name = "kolvane build"
    key = "build"
    edits = True

    def available(self, ctx):
        # An older kolvane takes "build" for the master file's name and still prints its
        # help with exit status 0, so the help text has to show the build command itself.
        try:
            res = subprocess.run([ctx.kolvane, "build", "--help"], capture_output=True,
                                 text=True, stdin=subprocess.DEVNULL, timeout=60)
        except (OSError, subprocess.TimeoutExpired) as err:
            return f"`kolvane build --help` could not run ({err})"
        if res.returncode != 0 or "--jobs" not in res.stdout + res.stderr:
            return "`kolvane build --help` fails or shows no build command (no --jobs)"
        return None

    def once(self, ctx, work, log, count):
        t, _ = timed([ctx.kolvane, "build", "--quiet", "main.tex"], work, log)
        t2, passes, problem = pdflatex_passes(PDFLATEX + ["main.tex"], work, log, count)
        return t + t2, passes, problem


class KolvaneRun(Route):
    name = "kolvane --run"
    key = "run"

    def available(self, ctx):
        if not os.access(ctx.kolvane, os.X_OK):
            return f"{ctx.kolvane} is not an executable"
        for tool in ("ps2eps", "bbox", "psselect", "epstopdf"):
            if shutil.which(tool) is None:
                return f"{tool} is not installed"
        return None

    def prepare(self, ctx, work):
        # The conversion script takes its tools from ./utils of the directory kolvane is
        # started from; the copy itself is that directory.
        subprocess.run(["bash", str(REPO / "scripts" / "setup-utils"), str(work)], check=True)

    def once(self, ctx, work, log, count):
        t, _ = timed([ctx.kolvane, "--run", "--target", "unix", "main.tex"], work, log)
        t2, passes, problem = pdflatex_passes(PDFLATEX + ["main.tex"], work, log, count)
        return t + t2, passes, problem


class AutoPstPdf(Route):
    name = "auto-pst-pdf"
    key = "apdf"
    flavour = "auto-pst-pdf"

    def available(self, ctx):
        # pst-pdf loads luatex85 under pdflatex; Debian has that in texlive-luatex
        return kpse_missing("auto-pst-pdf.sty", "pst-pdf.sty", "luatex85.sty")

    def once(self, ctx, work, log, count):
        return pdflatex_passes(PDFLATEX + ["-shell-escape", "main.tex"], work, log, count)


class Pstool(Route):
    name = "pstool"
    key = "pstool"
    flavour = "pstool"
    edits = True

    def available(self, ctx):
        return kpse_missing("pstool.sty")

    def after_edit(self, phase, work, figure):
        # pstool converts a figure again only when its EPS is newer than its PDF: an edited
        # label alone leaves the old one in place, so its users touch the EPS.
        if phase == "label":
            (work / f"fig{figure}.eps").touch()

    def once(self, ctx, work, log, count):
        return pdflatex_passes(PDFLATEX + ["-shell-escape", "main.tex"], work, log, count)


class Floor(Route):
    name = "latex+dvips+ps2pdf"
    key = "floor"

    def once(self, ctx, work, log, count):
        t = 0.0
        for cmd in (["latex", "-interaction=nonstopmode", "main.tex"],
                    ["dvips", "-q", "-o", "main.ps", "main.dvi"],
                    ["ps2pdf", "main.ps", "main.pdf"]):
            t += timed(cmd, work, log)[0]
        return t, None, check_pdf(work / "main.pdf", count)


ROUTES = [KolvaneBuild(), KolvaneRun(), AutoPstPdf(), Pstool(), Floor()]
