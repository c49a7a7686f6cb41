"""Times whole routes from a psfrag document to a PDF that shows its labels.

Usage: python3 -m benchmarks.routes [KOLVANE_EXE] [--runs R] [--sizes 6,24,96] [--heavy]
                                    [--routes build,pstool] [--keep]
(from the repository's top directory)

The documents are generated: an article with N figures, each an EPS line plot with four
psfrag tags (two axis labels, two legend entries). Every route starts from its own fresh
copy of the document and is timed twice: the first run, then a rerun with nothing changed.
The routes run interleaved (each repetition runs every route once, in an order that rotates
from one repetition to the next) and the table shows medians in seconds.

"pdflatex alone" is one pdflatex pass on the already converted kolvane build copy: what an
author pays anyway, and what a kolvane build rerun is compared against. "kolvane build --pdf"
is the one command that makes the figures and typesets with the companion package.

A pdflatex route gets as many pdflatex passes as it takes until its PDF shows every label
(at most 3); the passes each route needed are listed below the table.

The routes that convert figures one by one (kolvane build, with and without --pdf, and pstool)
are also timed after a prose edit, right after the rerun: the first sentence of the paragraph
before the middle figure rewritten in the master file, no figure touched, then the route's
command; its PDF must show the new sentence as well as the labels. On the kolvane build --pdf
copy (else the kolvane build one), pdflatex alone (one pass, with the companion package) and
latexmk -pdf alone (likewise, after an untimed run for its database) are each timed after a
prose edit of their own. After that, those routes are timed after an edit of one figure: its
EPS drawn with thicker lines (its bounding box kept), then one of its labels set in bold in
the master file; each with the pdflatex run that shows it (pstool does not see an edited
label, so its EPS is touched, as its users must). --heavy adds a scatter of 5,000 dots to
every figure. Every final PDF is read with pdftotext: each of the 4N labels must be there and no raw tag may be left. A route
whose output is wrong, or whose command failed, is marked in the table.
"""

import argparse
import shutil
import sys
import tempfile
import time
from pathlib import Path

from .measure import Context, measure, say, warm_up
from .routes import REPO, ROUTES
from .table import report


def main():
    parser = argparse.ArgumentParser(prog="python3 -m benchmarks.routes",
                                     description=__doc__.split("\n")[0])
    parser.add_argument("kolvane", nargs="?", default=str(REPO / "build/src/cli/kolvane"),
                        help="the kolvane program (default: build/src/cli/kolvane)")
    parser.add_argument("--runs", type=int, default=3, help="repetitions (default 3)")
    parser.add_argument("--sizes", default="6,24,96", help="figure counts (default 6,24,96)")
    parser.add_argument("--heavy", action="store_true",
                        help="figures with a scatter of 5,000 dots each")
    parser.add_argument("--routes", default="",
                        help="only these routes, by key (build, pdf, run, apdf, pstool, floor)")
    parser.add_argument("--keep", action="store_true",
                        help="keep the working directory with every copy and its log")
    args = parser.parse_args()
    try:
        sizes = [int(s) for s in args.sizes.split(",") if s.strip()]
    except ValueError:
        parser.error("--sizes takes figure counts separated by commas, e.g. 6,24")
    if args.runs < 1 or not sizes or min(sizes) < 1:
        parser.error("--runs and every size must be at least 1")

    for tool in ("pdflatex", "latex", "dvips", "ps2pdf", "pdftotext", "kpsewhich"):
        if shutil.which(tool) is None:
            sys.exit(f"benchmarks.routes: {tool} is not installed")

    chosen = {key.strip() for key in args.routes.split(",") if key.strip()}
    unknown = chosen - {route.key for route in ROUTES}
    if unknown:
        parser.error("unknown route(s): " + ", ".join(sorted(unknown)))
    ctx = Context(kolvane=str(Path(args.kolvane).resolve()), runs=args.runs, keep=args.keep,
                  root=Path(tempfile.mkdtemp(prefix="kolvane-bench-")), heavy=args.heavy)
    routes = []
    for route in ROUTES:
        if chosen and route.key not in chosen:
            ctx.skipped.append((route.name, "not among --routes"))
            continue
        why = route.available(ctx)
        if why:
            ctx.skipped.append((route.name, why))
            say(f"skipping {route.name}: {why}")
        else:
            routes.append(route)

    started = time.perf_counter()
    try:
        say(f"warming up in {ctx.root}")
        warm_up(ctx, routes)
        results = measure(ctx, routes, sizes)
        report(ctx, sizes, results, time.perf_counter() - started)
    finally:
        if args.keep:
            say(f"the copies and their logs are in {ctx.root}")
        elif ctx.failed:
            say(f"kept {ctx.root} for the logs of wrong routes")
        else:
            shutil.rmtree(ctx.root, ignore_errors=True)


if __name__ == "__main__":
    main()
