"""Measuring the routes on copies of a template, and what a whole run keeps track of."""

import shutil
import sys
import time
from dataclasses import dataclass, field
from functools import partial
from pathlib import Path

from .check import check_pdf
from .document import (edit_drawing, edit_label, edit_prose, edited_figure, fresh_copy,
                       prose_sentence, write_template)
from .routes import (LATEXMK, LATEXMKRC, PDFLATEX, PDFLATEX_COMPANION, companion_env,
                     pdflatex_passes)
from .timing import Cell, StepFailed, timed


def say(message):
    print(f"benchmarks.routes: {message}", file=sys.stderr)


@dataclass
class Context:
    kolvane: str
    runs: int
    keep: bool
    root: Path
    heavy: bool = False
    failed: bool = False
    notes: set = field(default_factory=set)  # what went wrong, listed under the table
    skipped: list = field(default_factory=list)  # (route name, why)
    info: list = field(default_factory=list)


# What is changed before each timed run; a route that converts every figure each time it runs
# is timed on the first two only. The prose edit comes first, on the document as the rerun
# left it, so that the figure edits after it start from a PDF that is up to date too.
# The prose edits of one copy: the route's, then pdflatex alone's and latexmk alone's.
PROSE_EDIT, ALONE_EDIT, LATEXMK_EDIT = 1, 2, 3
EDITS = {"first": None, "rerun": None, "prose": partial(edit_prose, edit=PROSE_EDIT),
         "edit": edit_drawing, "label": edit_label}


def measure_route(ctx, route, template, count, rep, results):
    """First run, rerun and (for routes that convert figures one by one) a run after each edit,
    on a fresh copy. Returns the copy and whether every run went right."""
    work = template.parent / f"{route.key}-{rep}"
    fresh_copy(template, work, route.flavour)
    route.prepare(ctx, work)
    ok = True
    phases = list(EDITS) if route.edits else ["first", "rerun"]
    with open(work / "bench.log", "w") as log:
        for phase in phases:
            if EDITS[phase]:
                # Tools that compare file times in whole seconds must see the edit as newer.
                time.sleep(1.1)
                EDITS[phase](work, count)
                changed = "one sentence of the master" if phase == "prose" else "one figure"
                log.write(f"\n# {phase}: {changed} changed\n")
                route.after_edit(phase, work, edited_figure(count))
            cell = results.setdefault((count, route.key, phase), Cell())
            try:
                seconds, passes, problem = route.once(ctx, work, log, count)
            except StepFailed as err:
                cell.problems.append(str(err))
                ctx.notes.add(f"{route.name}, N={count}, {phase}: {err} (see {work}/bench.log)")
                ctx.failed = True
                return work, False
            if phase == "prose" and problem is None:
                problem = check_pdf(work / "main.pdf", count, prose_sentence(PROSE_EDIT))
            cell.add(seconds, passes, problem)
            if problem:
                ctx.notes.add(f"{route.name}, N={count}, {phase}: {problem} "
                              f"(see {work}/bench.log)")
                ok = False
                ctx.failed = True
    return work, ok


def measure_pdflatex_alone(ctx, work, count, results):
    """One pdflatex pass on a copy whose figure PDFs are already there."""
    cell = results.setdefault((count, "alone", "first"), Cell())
    with open(work / "bench.log", "a") as log:
        log.write("\n# pdflatex alone\n")
        try:
            seconds, passes, problem = pdflatex_passes(PDFLATEX + ["main.tex"], work, log,
                                                       count, max_passes=1)
            cell.add(seconds, passes, problem)
        except StepFailed as err:
            problem = str(err)
            cell.problems.append(problem)
    if problem:
        ctx.notes.add(f"pdflatex alone, N={count}: {problem} (see {work}/bench.log)")
        ctx.failed = True
    return not problem


def measure_prose_alone(ctx, work, count, results):
    """After a prose edit each, one pdflatex pass with the companion package, then latexmk, on
    a copy that kolvane build has brought up to date: what an author who runs either by hand
    pays for the same edit. latexmk is run once untimed first, for the database it keeps
    between runs."""
    env = companion_env(work)
    (work / "latexmkrc").write_text(LATEXMKRC)
    ok = True
    with open(work / "bench.log", "a") as log:
        for key, edit in (("alone", ALONE_EDIT), ("latexmk", LATEXMK_EDIT)):
            cell = results.setdefault((count, key, "prose"), Cell())
            command = PDFLATEX_COMPANION if key == "alone" else LATEXMK
            try:
                if key == "latexmk":
                    log.write("\n# latexmk, untimed: its database\n")
                    timed(LATEXMK, work, log, check=False, env=env)
                time.sleep(1.1)  # as in measure_route: the edit must be newer by the clock
                edit_prose(work, count, edit)
                log.write(f"\n# {key} after a prose edit\n")
                seconds, passes, problem = pdflatex_passes(
                    command, work, log, count, max_passes=1, env=env,
                    sentence=prose_sentence(edit))
                cell.add(seconds, passes if key == "alone" else None, problem)
            except StepFailed as err:
                problem = str(err)
                cell.problems.append(problem)
            if problem:
                name = "pdflatex alone" if key == "alone" else "latexmk alone"
                ctx.notes.add(f"{name}, N={count}, prose: {problem} (see {work}/bench.log)")
                ctx.failed = True
                ok = False
    return ok


def warm_up(ctx, routes):
    """Untimed runs of every route on a two-figure document: fills the file caches, loads the
    formats and fonts once, and shows early whether a route works here at all."""
    template = ctx.root / "warm" / "template"
    write_template(template, 2, ctx.heavy)
    scratch = {}
    for route in routes:
        work, ok = measure_route(ctx, route, template, 2, 0, scratch)
        if ok and not ctx.keep:
            shutil.rmtree(work)
    for note in sorted(ctx.notes):
        say(f"warm-up: {note}")
    ctx.notes.clear()


def measure(ctx, routes, sizes):
    """Every route at every size, ctx.runs times; returns {(N, route key, phase): Cell}."""
    results = {}
    keys = {r.key for r in routes}
    reference = "build" if "build" in keys else "run"
    # The prose edit's pdflatex and latexmk alone go on a copy with the companion package
    # (any kolvane build writes it), the one kolvane build --pdf typeset where there is one.
    prose_reference = "pdf" if "pdf" in keys else "build"
    for count in sizes:
        template = ctx.root / f"n{count}" / "template"
        write_template(template, count, ctx.heavy)
        for rep in range(ctx.runs):
            # The order rotates from one repetition to the next, so that no route always
            # runs right after the same other one.
            shift = rep % len(routes) if routes else 0
            order = routes[shift:] + routes[:shift]
            say(f"N={count} run {rep + 1}/{ctx.runs}: " + ", ".join(r.name for r in order))
            for route in order:
                work, ok = measure_route(ctx, route, template, count, rep, results)
                # pdflatex alone goes on the converted copy; with no kolvane build here
                # yet, the kolvane --run copy has the same figure PDFs.
                if ok and route.key == reference:
                    ok = measure_pdflatex_alone(ctx, work, count, results)
                if ok and route.key == prose_reference:
                    ok = measure_prose_alone(ctx, work, count, results)
                if ok and not ctx.keep:
                    shutil.rmtree(work)  # a wrong route's copy stays, for its log
    if reference == "run" and any(r.key == "run" for r in routes):
        ctx.info.append("pdflatex alone was timed on the kolvane --run copy")
    return results
