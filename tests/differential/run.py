#!/usr/bin/env python3
"""The differential test: the previous program against the new one, on the
fixed rows and on generated equation files, in the default run, with /27xx,
and with --chip on every part and a sample of aliases, each with and without
--warn, --bin, --sum and --diag=gnu.

Every run is compared whole: the exit status, standard output, standard
error, and every file in the run's directory afterwards (names and bytes).
A --chip run may differ only where the old program reported an error of a
class the extended language may give meaning to (classify.py); those runs
are counted, not compared. Every default and /27xx run must be identical.

Exit status: 0 when everything compared matched, 1 on a difference, 2 when
the harness itself failed (its self-checks, a program missing).
"""

import argparse
import difflib
import hashlib
import itertools
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import classify  # noqa: E402
import equations  # noqa: E402

OPTIONS = ("--warn", "--bin", "--sum", "--diag=gnu")
OPTION_SETS = [list(c) for n in range(len(OPTIONS) + 1) for c in itertools.combinations(OPTIONS, n)]
TYPES = ("/2716", "/2732", "/2764", "/27128", "/27256")
# Other spellings of parts: the listed aliases are added from --chip=list.
SPELLINGS = ("27c512", "AM27C512-150", "AT28C256-15PU", "M27C4096", "27C010-12", "w27c4096")
TIMEOUT = 60

# Set in each worker.
PROGRAMS = {}
PARTS = {}


def read_parts(program):
    """The parts of --chip=list with their width, and the aliases."""
    out = subprocess.run([program, "--chip=list"], capture_output=True, check=True).stdout.decode()
    parts, aliases = [], []
    section = None
    for line in out.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "Part":
            section = "parts"
        elif words[0] == "Alias":
            section = "aliases"
        elif section == "parts":
            parts.append((words[0], int(words[2])))
        elif section == "aliases":
            aliases.append((words[0], words[1]))
    return parts, aliases


def part_width(name, parts, aliases):
    widths = dict(parts)
    for alias, part in aliases:
        widths.setdefault(alias, widths.get(part, 8))
    return widths.get(name, 16 if "4096" in name or "1024" in name or "2048" in name else 8)


# ---- one run ------------------------------------------------------------------------

def run_program(program, args, name, text, work):
    """Runs program in a fresh directory at work; returns what it left."""
    os.mkdir(work)
    try:
        with open(os.path.join(work, name), "wb") as f:
            f.write(text)
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "HOME": "/nonexistent"}
        try:
            done = subprocess.run([program] + args, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=TIMEOUT)
            status = done.returncode
            stdout, stderr = done.stdout, done.stderr
        except subprocess.TimeoutExpired as e:
            status, stdout, stderr = "timeout", e.stdout or b"", e.stderr or b""
        files = {}
        for entry in sorted(os.listdir(work)):
            path = os.path.join(work, entry)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    files[entry] = f.read()
            else:
                files[entry] = "not a regular file"
        return {"status": status, "stdout": stdout, "stderr": stderr, "files": files}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def differences(old, new):
    """What differs between two results, by name."""
    found = []
    for key in ("status", "stdout", "stderr"):
        if old[key] != new[key]:
            found.append(key)
    if sorted(old["files"]) != sorted(new["files"]):
        found.append("file names")
    for name in sorted(set(old["files"]) & set(new["files"])):
        if old["files"][name] != new["files"][name]:
            found.append("file " + name)
    return found


def compare_run(case_id, args, name, text, chip, forms):
    """One run of both programs; the verdict as a dict."""
    base = tempfile.mkdtemp(prefix="tvdiff-")
    try:
        work = os.path.join(base, "w")
        old = run_program(PROGRAMS["old"], args, name, text, work)
        new = run_program(PROGRAMS["new"], args, name, text, work)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    classes = classify.classify(old["stderr"]) if chip else []
    verdict = {"case": case_id, "args": args, "chip": chip, "classes": classes, "forms": forms,
               "old_status": old["status"], "digest": digest(old)}
    if classes:
        verdict["skipped"] = True
        return verdict, old
    diff = differences(old, new)
    if diff:
        verdict["diff"] = diff
        verdict["shown"] = show(text, old, new, diff)
    return verdict, old


def digest(result):
    h = hashlib.sha256()
    h.update(str(result["status"]).encode())
    h.update(result["stdout"])
    h.update(result["stderr"])
    for name, data in sorted(result["files"].items()):
        h.update(name.encode())
        h.update(data if isinstance(data, bytes) else data.encode())
    return h.hexdigest()[:16]


def printable(data):
    text = []
    for b in data:
        if b == 10 or 32 <= b < 127:
            text.append(chr(b))
        else:
            text.append("\\x%02X" % b)
    return "".join(text).splitlines(keepends=True)


def show(text, old, new, diff):
    lines = ["  equation file:\n"] + ["    " + l for l in printable(text)]
    for key in diff:
        if key == "status":
            lines.append("  status: old %s, new %s\n" % (old["status"], new["status"]))
        elif key in ("stdout", "stderr"):
            lines.append("  %s:\n" % key)
            lines += ["    " + l for l in difflib.unified_diff(printable(old[key]), printable(new[key]),
                                                              "old", "new", n=2)][:60]
        elif key == "file names":
            lines.append("  files: old %s, new %s\n" % (sorted(old["files"]), sorted(new["files"])))
        else:
            name = key[5:]
            a, b = old["files"][name], new["files"][name]
            at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            lines.append("  %s: %d and %d bytes, first difference at byte %d: old %r, new %r\n" % (
                key, len(a), len(b), at, a[at:at + 24], b[at:at + 24]))
    return "".join(l if l.endswith("\n") else l + "\n" for l in lines)


# ---- the runs of a case ---------------------------------------------------------------

def file_name(rng_value):
    """The equation file's name and the argument that names it."""
    choices = (("T.EQU", "T"), ("t.equ", "t"), ("DESIGN.EQU", "DESIGN"), ("glue.txt", "glue.txt"))
    return choices[rng_value % len(choices)]


def case_runs(case, seed):
    """The runs of a generated case: a default or /27xx run, and two --chip runs,
    on parts of the case's width, drawn from (seed, index)."""
    import random

    rng = random.Random("tavilorn-differential-runs:%d:%d" % (seed, case.index))
    parts, names = PARTS["parts"], PARTS["names"]
    width = 16 if case.profile == "chip16" else 8
    fitting = [p for p, w in parts if w == width]
    runs = []
    kind = rng.choice((None,) + TYPES)
    runs.append(([kind] if kind else []) + list(rng.choice(OPTION_SETS)))
    # The parts go round by the index, so that every part gets every kind of case.
    first = fitting[case.index % len(fitting)]
    if rng.random() < 0.15:
        first = rng.choice([n for n in names if part_width(n, parts, PARTS["aliases"]) == width])
    runs.append(["--chip=" + first] + list(rng.choice(OPTION_SETS)))
    other = rng.choice([p for p, _ in parts])
    runs.append(["--chip", other] + list(rng.choice(OPTION_SETS)))
    return runs, rng.randrange(1 << 30)


def run_case(job):
    """A generated case (an index) or a fixed row (a tuple): its verdicts."""
    seed, item = job
    verdicts = []
    if isinstance(item, int):
        case = equations.make_case(seed, item)
        runs, name_choice = case_runs(case, seed)
        name, arg = file_name(name_choice)
        for args in runs:
            chip = any(a.startswith("--chip") for a in args)
            v, _ = compare_run("gen:%d" % item, args + [arg], name, case.text, chip, case.forms)
            v["kind"] = case.kind
            v["detail"] = case.detail
            verdicts.append(v)
        return verdicts
    row, text, message, args = item
    chip = any(a.startswith("--chip") for a in args)
    if row == "chip-list":
        v, _ = compare_run("fixed:" + row, args, "T.EQU", text, False, [])
        v["kind"], v["detail"] = "fixed", row
        return [v]
    v, old = compare_run("fixed:" + row, args + ["T"], "T.EQU", text, chip, [])
    v["kind"] = "fixed"
    v["detail"] = row
    # The rows hold the old program to what they say of it.
    problems = []
    if v.get("skipped"):
        problems.append("classified as %s" % v["classes"])
    if message is None:
        if old["status"] != 0 and not (b"A15" in text and not chip):
            problems.append("exit %s, expected 0" % old["status"])
        if row == "output-number-with-blank" and old["status"] == 0 and b"O12 = A1 " not in old["stdout"]:
            problems.append("no O12 in the listing")
    elif old["status"] != 1 or (b"  Error in equation: " + message.encode()) not in old["stderr"]:
        problems.append("not the error '%s'" % message)
    if problems:
        v["harness"] = "fixed row %s (%s): %s" % (row, " ".join(args), "; ".join(problems))
    verdicts.append(v)
    return verdicts


def fixed_jobs(parts, names):
    jobs = []
    for row, text, message in equations.fixed_cases():
        for options in OPTION_SETS:
            for kind in (None,) + TYPES:
                # A15A16 is no input of a default or /27xx run: compared, not held to exit 0.
                jobs.append((row, text, message, ([kind] if kind else []) + options))
            for part in names:
                jobs.append((row, text, message, ["--chip=" + part] + options))
    return jobs


def init_worker(old, new, parts, aliases, names):
    PROGRAMS["old"], PROGRAMS["new"] = old, new
    PARTS["parts"], PARTS["aliases"], PARTS["names"] = parts, aliases, names


# ---- the classifier's own rows -----------------------------------------------------------

# Equation files and the classes of the old program's errors on them in a --chip run.
CLASSIFIER_ROWS = (
    (b"O1 = RW & A1\n", ["identifier"]),
    (b"PIN A7 = RW\n", ["identifier"]),
    (b"O1 = AB\n", ["identifier"]),
    (b"OE = A1\n", ["identifier"]),
    (b"O1 = A1 & _x\n", ["identifier"]),
    (b"O1 = (A1)B\n", ["identifier"]),
    (b"O1 = A1 &\n  A2\n", ["operand-expected"]),
    (b"O1 = A1 !|\n", ["operand-expected"]),
    (b"O1 =\n", ["operand-expected"]),
    (b"O1 = A1 ?\n", ["operand-expected"]),
    (b"O1 = A1 ? A2 :\n", ["operand-expected"]),
    (b"O1 = A1 & (\n", ["operand-expected"]),
    (b"O1 = A1 & ; to be continued\n", ["operand-expected"]),
    (b"O1 = A1 &", ["operand-expected"]),
    (b"O1 = (A1 | A2\n", ["open-group"]),
    (b"O1 = (A1 ; c\n", ["open-group"]),
    (b"O1 = " + b"A0 & " * 16 + b"A1\n", ["long-line"]),
    (b"O1=" + b"(" * 45 + b"A1\n", ["nesting"]),
    (b"O1=" + b"A1|A2&(" * 3 + b"(" * 34 + b"A1\n", ["nesting"]),
    (b"O1=" + b"(" * 40 + b"A1\n", ["nesting"]),
    (b"O1=" + b"(" * 39 + b"A1\n", ["open-group"]),
    (b"".join(b"O%d=1" % n + b"?1" * 37 + b"\n" for n in range(15)), ["tokens"]),
    # Errors that stay errors, each with its message.
    (b"O1 = A1 0\n", []),
    (b"O1 = 1A2\n", []),
    (b"O1 = A1 2\n", []),
    (b"O1 = A1B\n", []),
    (b"O1 = A1_\n", []),
    (b"O1 = A20\n", []),
    (b"O = A1\n", []),
    (b"O1 = A x\n", []),
    (b"O1 = A1 !\n", []),
    (b"O1 = A1 & !\n", []),
    (b"O1\n", []),
    (b"O1 = A1 O2\n", []),
    (b"O1 = A1 & $\n", []),
    (b"O1 = A1)\n", []),
    (b"O1 = A1 : A2\n", []),
    (b"O1 = A1\nO1 = A2\n", []),
    (b"O1 = !!A1\n", []),
    (b"O1 = (A1)!A2\n", []),
    (b"O1=" + b"A1|A2&(" * 3 + b"(" * 33 + b"A1\n", ["open-group"]),
)


def check_classifier(old):
    """The classifier on the old program's own reports of the rows; the faults found."""
    faults = []
    base = tempfile.mkdtemp(prefix="tvdiff-")
    try:
        for text, expected in CLASSIFIER_ROWS:
            result = run_program(old, ["--chip=27C080", "T"], "T.EQU", text, os.path.join(base, "w"))
            got = classify.classify(result["stderr"])
            if got != expected or result["status"] != 1:
                faults.append("classifier row %r: classes %s, expected %s (exit %s)" % (
                    text[:60], got, expected, result["status"]))
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return faults


# ---- the whole run ---------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old", help="the previous program")
    parser.add_argument("new", help="the program under test")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=6000, help="generated cases (default 6000)")
    parser.add_argument("--start", type=int, default=0, help="index of the first generated case")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--show", type=int, default=5, help="differences shown in full")
    parser.add_argument("--no-fixed", action="store_true", help="leave out the fixed rows")
    parser.add_argument("--case", type=int, help="show one generated case, its runs and verdicts")
    args = parser.parse_args()

    started = time.time()
    scratch = tempfile.mkdtemp(prefix="tvdiff-programs-")
    try:
        return whole_run(args, scratch, started)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def whole_run(args, scratch, started):
    programs = {}
    for role in ("old", "new"):
        path = getattr(args, role)
        if not os.access(path, os.X_OK):
            print("run.py: no program at %s" % path, file=sys.stderr)
            return 2
        os.mkdir(os.path.join(scratch, role))
        programs[role] = os.path.join(scratch, role, "tavilorn")
        shutil.copy2(path, programs[role])
        with open(path, "rb") as f:
            print("%s: %s (%s)" % (role, path, hashlib.sha256(f.read()).hexdigest()[:16]))
    parts, aliases = read_parts(programs["old"])
    if read_parts(programs["new"]) != (parts, aliases):
        print("The two programs' --chip=list differ: compared as a run below.")
    names = [p for p, _ in parts] + [a for a, _ in aliases] + list(SPELLINGS)
    init = (programs["old"], programs["new"], parts, aliases, names)

    if args.case is not None:
        init_worker(*init)
        case = equations.make_case(args.seed, args.case)
        print("case %d: %s %s %s\nforms: %s" % (case.index, case.profile, case.kind, case.detail,
                                                " ".join(case.forms)))
        sys.stdout.write("".join(printable(case.text)))
        for v in run_case((args.seed, args.case)):
            print("  %s: exit %s, %s" % (" ".join(v["args"]), v["old_status"],
                                          "skipped " + ",".join(v["classes"]) if v.get("skipped")
                                          else "differs: " + ", ".join(v["diff"]) if v.get("diff") else "same"))
            if v.get("diff"):
                sys.stdout.write(v["shown"])
        return 0

    faults = check_classifier(programs["old"])
    for fault in faults:
        print("harness: " + fault)
    if faults:
        return 2

    jobs = []
    if not args.no_fixed:
        jobs += [(args.seed, row) for row in fixed_jobs(parts, names)]
    jobs += [(args.seed, i) for i in range(args.start, args.start + args.count)]
    jobs.append((args.seed, ("chip-list", b"", None, ["--chip=list"])))

    totals = {"runs": 0, "compared": 0, "skipped": 0}
    by_class, by_kind, statuses = {}, {}, {}
    diffs, harness = [], []
    covered = set()
    digests = hashlib.sha256()
    with multiprocessing.Pool(args.jobs, initializer=init_worker, initargs=init) as pool:
        results = pool.imap(run_case, jobs, chunksize=8)
        for verdicts in results:
            for v in verdicts:
                totals["runs"] += 1
                digests.update(v["digest"].encode())
                key = "%s %s" % (v["kind"], "chip" if v["chip"] else "plain")
                by_kind[key] = by_kind.get(key, 0) + 1
                statuses[v["old_status"]] = statuses.get(v["old_status"], 0) + 1
                if v.get("harness"):
                    harness.append(v["harness"])
                if v.get("skipped"):
                    totals["skipped"] += 1
                    for c in v["classes"]:
                        by_class[c] = by_class.get(c, 0) + 1
                    continue
                totals["compared"] += 1
                if v.get("diff"):
                    diffs.append(v)
                elif v["chip"] and v["old_status"] == 0:
                    part = next(a for a in v["args"] if a.startswith("--chip"))
                    part = part[7:] if part.startswith("--chip=") else v["args"][v["args"].index("--chip") + 1]
                    for form in v["forms"]:
                        covered.add((part, form))

    elapsed = time.time() - started
    print("seed %d, generated cases %d from %d, fixed-row runs %d, jobs %d" % (
        args.seed, args.count, args.start, 0 if args.no_fixed else len(fixed_jobs(parts, names)), args.jobs))
    print("runs: %d (each program once a run), compared %d, skipped %d, different %d" % (
        totals["runs"], totals["compared"], totals["skipped"], len(diffs)))
    print("skipped --chip runs by the class of the old program's error: " +
          (", ".join("%s %d" % (c, by_class.get(c, 0)) for c in classify.CLASSES)))
    print("runs by kind: " + ", ".join("%s %d" % kv for kv in sorted(by_kind.items())))
    print("old program's exit statuses: " + ", ".join("%s: %d" % kv for kv in sorted(statuses.items(), key=str)))
    print("digest of the old program's results: " + digests.hexdigest()[:16])
    print("seconds: %.1f" % elapsed)

    part_names = [p for p, _ in parts]
    missing = []
    if args.count >= 10000 and args.start == 0:
        for p, w in parts:
            for form in equations.FORMS:
                if form == "output-15" and w != 16:
                    continue
                if (p, form) not in covered:
                    missing.append("%s/%s" % (p, form))
        absent = [c for c in classify.CLASSES if not by_class.get(c)]
        if absent:
            harness.append("no --chip run was skipped for the classes: " + ", ".join(absent))
        if missing:
            harness.append("forms not compared in a valid --chip run on a part: " + " ".join(missing[:40]))
    print("parts: %d, forms compared on every part: %s" % (len(part_names), "yes" if not missing else "no"))

    for v in diffs[:args.show]:
        print("\nDIFFERENT %s: %s (%s)" % (v["case"], " ".join(v["args"]), ", ".join(v["diff"])))
        sys.stdout.write(v["shown"])
    if len(diffs) > args.show:
        print("\nand %d more: %s" % (len(diffs) - args.show,
                                     " ".join("%s[%s]" % (v["case"], " ".join(v["args"][:-1]))
                                              for v in diffs[args.show:args.show + 50])))
    for h in harness[:20]:
        print("harness: " + h)
    if harness:
        return 2
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
