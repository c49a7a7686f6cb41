"""The table of medians and the notes under it."""

from .routes import ROUTES
from .timing import Cell


def fmt(cell):
    if cell is None or cell.median() is None:
        if cell is not None and cell.problems:
            return "failed"
        return "–"
    text = f"{cell.median():.2f}"
    if cell.problems:
        text += " **wrong**"
    return text


def ratio(a, b):
    if a is None or b is None or a.median() is None or not b.median():
        return "–"
    text = f"{a.median() / b.median():.2f}"
    if a.problems or b.problems:
        text += " **wrong**"
    return text


def print_table(rows):
    print("| " + " | ".join(rows[0]) + " |")
    print("|" + "---:|" * len(rows[0]))
    for row in rows[1:]:
        print("| " + " | ".join(row) + " |")
    print()


def report(ctx, sizes, results, elapsed):
    def cell(count, key, phase):
        return results.get((count, key, phase))

    skipped = {name for name, _ in ctx.skipped}
    head = ["N"]
    for route in ROUTES:
        head += [f"{route.name} first", f"{route.name} rerun"]
    head += ["pdflatex alone", "build first / auto-pst-pdf first", "build rerun / pdflatex alone"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---:|" * len(head)]
    for count in sizes:
        row = [str(count)]
        for route in ROUTES:
            if route.name in skipped:
                row += ["skipped", "skipped"]
            else:
                row += [fmt(cell(count, route.key, phase)) for phase in ("first", "rerun")]
        row.append(fmt(cell(count, "alone", "first")))
        row.append(ratio(cell(count, "build", "first"), cell(count, "apdf", "first")))
        row.append(ratio(cell(count, "build", "rerun"), cell(count, "alone", "first")))
        lines.append("| " + " | ".join(row) + " |")

    print()
    figures = "heavy figures (5,000 dots each)" if ctx.heavy else "light figures"
    print(f"Medians of {ctx.runs} run(s), seconds of wall time, {figures}; kolvane: {ctx.kolvane}")
    print()
    print("\n".join(lines))
    print()
    edited = [["N", "build edit", "pstool edit", "build edit / pstool edit", "build label",
               "pstool label", "build label / pstool label"]]
    for count in sizes:
        row = [str(count)]
        for phase in ("edit", "label"):
            build, pstool = cell(count, "build", phase), cell(count, "pstool", phase)
            row += [fmt(build), fmt(pstool), ratio(build, pstool)]
        edited.append(row)
    if any(cell(count, "build", "edit") for count in sizes):
        print("One figure edited (its drawing; then one label), each with its pdflatex run:")
        print()
        print_table(edited)
    # The prose edit: what each route's command costs against pdflatex and latexmk run by hand
    # on a document whose figure PDFs are there.
    prose = [["N", "kolvane build --pdf", "kolvane build + pdflatex", "pstool", "pdflatex alone",
              "latexmk alone", "--pdf / pdflatex alone", "--pdf / latexmk alone",
              "pstool / pdflatex alone", "pstool / latexmk alone"]]
    for count in sizes:
        typeset, pstool = cell(count, "pdf", "prose"), cell(count, "pstool", "prose")
        alone, latexmk = cell(count, "alone", "prose"), cell(count, "latexmk", "prose")
        prose.append([str(count), fmt(typeset), fmt(cell(count, "build", "prose")), fmt(pstool),
                      fmt(alone), fmt(latexmk), ratio(typeset, alone), ratio(typeset, latexmk),
                      ratio(pstool, alone), ratio(pstool, latexmk)])
    if any(cell(count, key, "prose") for count in sizes for key in ("pdf", "build", "pstool")):
        print("One sentence of the master edited, no figure touched, then each route's command "
              "(pdflatex and latexmk alone with the companion package, on the kolvane build "
              "--pdf copy):")
        print()
        print_table(prose)
    passes = []
    for route in ROUTES:
        for phase in ("first", "rerun", "prose", "edit", "label"):
            seen = sorted({p for count in sizes
                           for p in (cell(count, route.key, phase) or Cell()).passes})
            if seen:
                passes.append(f"{route.name} {phase}: {'/'.join(map(str, seen))}")
    if passes:
        print("pdflatex passes until the labels showed: " + "; ".join(passes))
    for name, why in ctx.skipped:
        print(f"Skipped {name}: {why}")
    for note in ctx.info:
        print(f"Note: {note}")
    for note in sorted(ctx.notes):
        print(f"Wrong or failed: {note}")
    print(f"Total time: {elapsed / 60:.1f} min", flush=True)
