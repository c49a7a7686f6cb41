"""The generated article: N figures, each an EPS line plot with four psfrag tags."""

import math
import os
import shutil
import time

FILLER = ("The measured response follows the expected trend, and the figure below shows it "
          "together with a second run for comparison. ")

FLAVOURS = ("psfrag", "auto-pst-pdf", "pstool")


HEAVY_POINTS = 5000


def scatter(n):
    """A cloud of HEAVY_POINTS dots, the same for every run: what makes a figure heavy."""
    state = 1000 + n
    dots = []
    for _ in range(HEAVY_POINTS):
        state = (state * 1103515245 + 12345) % 2**31
        x = 42 + (state % 17600) / 100
        state = (state * 1103515245 + 12345) % 2**31
        y = 32 + (state % 12600) / 100
        dots.append(f"{x:.2f} {y:.2f} d")
    return ("/d { moveto 0.7 0 rlineto 0 0.7 rlineto -0.7 0 rlineto closepath fill } def\n"
            "0.3 0.5 0.3 setrgbcolor\n" + "\n".join(dots) + "\n")


def eps_plot(n, heavy=False):
    """Figure n: axes with ticks, two curves, a legend and the tags TAG[XYAB]n; a heavy one has
    a scatter of HEAVY_POINTS dots behind the curves."""
    # Two curves that differ from figure to figure so that no two files are alike.
    def path(ys):
        pts = [f"{40 + 9 * i} {y}" for i, y in enumerate(ys)]
        return pts[0] + " moveto\n" + "\n".join(p + " lineto" for p in pts[1:]) + "\nstroke"
    rate = 4 + n % 5
    phase = n % 7
    curve1 = path([round(35 + 100 * (1 - math.exp(-i / rate)), 1) for i in range(20)])
    curve2 = path([round(90 + 40 * math.sin(0.6 * i + phase) * math.exp(-i / 15), 1)
                   for i in range(20)])
    return f"""%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 240 170
%%Title: benchmark plot {n}
%%EndComments
/Helvetica findfont 9 scalefont setfont
0 setgray 0.8 setlinewidth
40 30 moveto 220 30 lineto stroke
40 30 moveto 40 160 lineto stroke
0 1 9 {{ 20 mul 40 add dup 30 moveto 27 lineto stroke }} for
0 1 6 {{ 20 mul 30 add 40 exch moveto -3 0 rlineto stroke }} for
{scatter(n) if heavy else ""}1.2 setlinewidth
0.1 0.2 0.7 setrgbcolor
{curve1}
0.8 0.2 0.1 setrgbcolor
[3 2] 0 setdash
{curve2}
[] 0 setdash
0.1 0.2 0.7 setrgbcolor 100 150 moveto 15 0 rlineto stroke
0.8 0.2 0.1 setrgbcolor 100 140 moveto 15 0 rlineto stroke
0 setgray
120 12 moveto (TAGX{n}) show
8 95 moveto (TAGY{n}) show
120 147 moveto (TAGA{n}) show
120 137 moveto (TAGB{n}) show
showpage
%%EOF
"""


def psfrag_lines(n):
    # The labels stay inside the EPS bounding box: the routes that crop to it would cut
    # off what sticks out, and the others would not.
    return [
        rf"\psfrag{{TAGX{n}}}[t][t]{{timeaxis{n} $t$ in s}}",
        rf"\psfrag{{TAGY{n}}}[b][b][1][90]{{valueaxis{n} $x(t)$}}",
        rf"\psfrag{{TAGA{n}}}[l][l]{{legendalpha{n} $\alpha={n}$}}",
        rf"\psfrag{{TAGB{n}}}[l][l]{{legendbeta{n} fit}}",
    ]


def labels(n):
    """The four labels of figure n as pdftotext gives them, without the spaces. None is a
    part of another figure's label, and a label cut off at the figure's edge does not match."""
    return [f"timeaxis{n}tins", f"valueaxis{n}x(t)", f"legendalpha{n}\u03b1={n}",
            f"legendbeta{n}fit"]


def document(count, flavour):
    """The master file; flavour is one of FLAVOURS, 'psfrag' being the author's document."""
    pre = [r"\documentclass[11pt]{article}", r"\usepackage{graphicx}"]
    if flavour == "pstool":
        pre.append(r"\usepackage{pstool}")
    else:
        pre.append(r"\usepackage{psfrag}")
    if flavour == "auto-pst-pdf":
        pre.append(r"\usepackage[crop=off]{auto-pst-pdf}")
    body = [r"\begin{document}", rf"\section*{{A document with {count} figures}}"]
    for n in range(1, count + 1):
        body.append(FILLER * 2)
        body.append(r"\begin{figure}[htbp]")
        body.append(r"  \centering")
        if flavour == "pstool":
            body.append(rf"  \pstool[width=0.8\linewidth]{{fig{n}}}{{%")
            body.extend("    " + line + "%" for line in psfrag_lines(n))
            body.append("  }")
        else:
            body.extend("  " + line for line in psfrag_lines(n))
            body.append(rf"  \includegraphics[width=0.8\linewidth]{{fig{n}}}")
        body.append(rf"  \caption{{Plot number {n}.}}")
        body.append(r"\end{figure}")
        if n % 8 == 0:
            body.append(r"\clearpage")  # keeps the float queue short on long documents
    body.append(r"\end{document}")
    return "\n".join(pre + body) + "\n"


def write_template(root, count, heavy=False):
    """One pristine copy per size in root, its masters beside it; every run copies it."""
    root.mkdir(parents=True)
    for n in range(1, count + 1):
        (root / f"fig{n}.eps").write_text(eps_plot(n, heavy))
    # The masters live apart from the figures: auto-pst-pdf reads a file main-psfrag.tex
    # if there is one, and pstool has its own main-pstool.tex.
    masters = root.parent / "masters"
    masters.mkdir(exist_ok=True)
    for flavour in FLAVOURS:
        (masters / f"{flavour}.tex").write_text(document(count, flavour))
    # An author's sources are older than anything built from them. Tools that compare file
    # times in whole seconds (pstool does) would otherwise rebuild a figure made in the same
    # second as its copy, on every rerun.
    an_hour_ago = time.time() - 3600
    for path in list(root.iterdir()) + list(masters.iterdir()):
        os.utime(path, (an_hour_ago, an_hour_ago))


def fresh_copy(template, dest, flavour):
    """The figures of template in dest, with the flavour's master as main.tex."""
    shutil.copytree(template, dest)
    shutil.copy2(template.parent / "masters" / f"{flavour}.tex", dest / "main.tex")


def edited_figure(count):
    """The figure that the edit steps change: one in the middle of the document."""
    return (count + 1) // 2


def edit_drawing(work, count):
    """Changes the drawing of one EPS, its bounding box kept: thicker curves."""
    eps = work / f"fig{edited_figure(count)}.eps"
    text = eps.read_text()
    eps.write_text(text.replace("1.2 setlinewidth", "1.8 setlinewidth", 1))


def prose_sentence(edit):
    """The sentence a prose edit puts in. Its words are too short to be hyphenated at a line's
    end, so pdftotext gives it back whole; the number makes each edit's sentence its own."""
    return f"Here we add one new line of text, edit {edit}."


def edit_prose(work, count, edit):
    """Rewrites the paragraph before the edited figure, in the master file, to begin with
    prose_sentence(edit): one sentence of body text changed, no figure touched."""
    master = work / "main.tex"
    lines = master.read_text().split("\n")
    caption = lines.index(rf"  \caption{{Plot number {edited_figure(count)}.}}")
    opening = max(i for i in range(caption) if lines[i].startswith(r"\begin{figure}"))
    lines[opening - 1] = prose_sentence(edit) + " " + FILLER
    master.write_text("\n".join(lines))


def edit_label(work, count):
    """Sets one label of one figure in bold, in the master file; the text stays the same."""
    n = edited_figure(count)
    master = work / "main.tex"
    text = master.read_text()
    label = f"{{legendbeta{n} fit}}"
    master.write_text(text.replace(label, f"{{\\textbf{{legendbeta{n} fit}}}}", 1))
