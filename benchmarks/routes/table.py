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
    print(f"Medians of {ctx.runs} run(s), seconds of wall time; kolvane: {ctx.kolvane}")
    print()
    print("\n".join(lines))
    print()
    passes = []
    for route in ROUTES:
        for phase in ("first", "rerun"):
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
