"""The routes from the psfrag document to a PDF: how each is checked for, set up and run.

  kolvane build   kolvane build MASTER, then pdflatex
  build --pdf     kolvane build --pdf MASTER: the figures, then pdflatex with the companion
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


def pdflatex_passes(cmd, cwd, log, count, max_passes=MAX_PASSES, env=None, sentence=None):
    """cmd (pdflatex, or what runs it) until the labels and the sentence, if given, show
    (max_passes at most). Returns (seconds, passes, problem).

    The check between passes is not timed. nonstopmode carries on past errors, so a pass
    counts only when it rewrote the PDF, the PDF shows the labels and cmd exited 0."""
    total = 0.0
    problem = None
    pdf = cwd / "main.pdf"
    for passes in range(1, max_passes + 1):
        before = pdf.stat().st_mtime_ns if pdf.exists() else None
        seconds, status = timed(cmd, cwd, log, check=False, note=f"   (pass {passes})", env=env)
        total += seconds
        if pdf.exists() and pdf.stat().st_mtime_ns == before:
            problem = "main.pdf was not rewritten"  # a rerun must not pass on the old one
        else:
            problem = check_pdf(pdf, count, sentence)
        if problem is None and status != 0:
            problem = f"{cmd[0]} exited with {status} (errors in the log)"
        if problem is None:
            break
    return total, passes, problem


def companion_env(work):
    """The environment in which pdflatex finds the companion package that kolvane build left in
    work's build directory, as `kolvane build --pdf` has it: that directory first, then TeX's
    own path."""
    env = dict(os.environ)
    env["TEXINPUTS"] = str(work / "main.kolvane" / "companion") + os.pathsep + \
        env.get("TEXINPUTS", "")
    return env


# pdflatex as `kolvane build --pdf` starts it, with the companion package brought in.
PDFLATEX_COMPANION = PDFLATEX + ["-jobname=main", r"\RequirePackage{kolvane}\input{main.tex}"]

# The same for latexmk, in a latexmkrc beside the document (Perl: single quotes keep the
# backslashes as they are).
LATEXMKRC = """$pdf_mode = 1;
$pdflatex = 'pdflatex %O -jobname=%R "\\RequirePackage{kolvane}\\input{%S}"';
"""
LATEXMK = ["latexmk", "-pdf", "-interaction=nonstopmode", "main.tex"]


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


def build_help(ctx):
    """(the help of `kolvane build`, None) or (None, why it cannot be had)."""
    # An older kolvane takes "build" for the master file's name and still prints its help
    # with exit status 0, so the help text has to show the build command itself.
    try:
        res = subprocess.run([ctx.kolvane, "build", "--help"], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as err:
        return None, f"`kolvane build --help` could not run ({err})"
    text = res.stdout + res.stderr
    if res.returncode != 0 or "--jobs" not in text:
        return None, "`kolvane build --help` fails or shows no build command (no --jobs)"
    return text, None


class KolvaneBuild(Route):
    name = "kolvane build"
    key = "build"
    edits = True

    def available(self, ctx):
        return build_help(ctx)[1]

    def once(self, ctx, work, log, count):
        t, _ = timed([ctx.kolvane, "build", "--quiet", "main.tex"], work, log)
        t2, passes, problem = pdflatex_passes(PDFLATEX + ["main.tex"], work, log, count)
        return t + t2, passes, problem


class KolvaneBuildPdf(Route):
    name = "kolvane build --pdf"
    key = "pdf"
    edits = True

    def available(self, ctx):
        text, why = build_help(ctx)
        if why is None and "--pdf" not in text:
            why = "`kolvane build --help` shows no --pdf"
        return why

    def once(self, ctx, work, log, count):
        # The command typesets as many times as the document needs: its passes are its own.
        t, _ = timed([ctx.kolvane, "build", "--pdf", "--quiet", "main.tex"], work, log)
        return t, None, check_pdf(work / "main.pdf", count)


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


ROUTES = [KolvaneBuild(), KolvaneBuildPdf(), KolvaneRun(), AutoPstPdf(), Pstool(), Floor()]
