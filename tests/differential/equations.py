"""Equation files in the 1992 language, seeded: valid ones of every form,
ones with each of the language's errors put in, and ones with the errors a
--chip run may give meaning to.

A case is a function of (seed, index) alone: make_case(seed, index) gives
the same bytes whatever ran before it.
"""

import random
import re

# The highest input and output of each profile: the default run's, a --chip
# run's on an 8-bit part, and on a 16-bit part.
PROFILES = {
    "classic": (14, 14),
    "chip8": (19, 14),
    "chip16": (19, 15),
}

BLANKS = (" ", "  ", "\t")
LINE_VISIBLE = 79  # characters a line may show, its end not counted
TYPE_TEXTS = ("/2716", "/2732", "/2764", "/27128", "/27256")

# Rows every run holds to: valid today, and errors that stay errors with
# today's messages. Each is a whole equation file.
FIXED_VALID = (
    ("output-number-with-blank", "O1 2 = A1\n"),
    ("help-example", "o7 = a0!a7a9?A2:A3\n"),
    ("implied-and", "O1 = A0A1\n"),
    ("implied-and-two-digits", "O1 = A11A2\n"),
    ("implied-and-high-inputs", "O1 = A15A16\n"),
    ("conditional-else-constant", "O1 = A1?A2:0\n"),
    ("conditional-blanks", "O1 = A1 ? A2 :A3\n"),
)
FIXED_ERRORS = (
    ("blank-then-constant", "O1 = A1 0\n", "illegal character"),
    ("constant-then-input", "O1 = 1A2\n", "illegal character"),
    ("blank-inside-input", "O1 = A1 2\n", "illegal character"),
    ("input-then-letter", "O1 = A1B\n", "illegal character"),
    ("input-too-large", "O1 = A20\n", "Addr # too large"),
    ("output-without-number", "O = A1\n", "unexpected non-digit"),
    ("input-letter-blank", "O1 = A x\n", "unexpected non-digit"),
)

# The forms a generated file is tagged with; the runner checks that every
# one was compared on every part.
FORMS = (
    "output-blanks", "leading-zeros", "lower-case", "implied-and", "implied-and-two-digits",
    "and-not", "nand", "nor", "xnor", "and", "or", "xor", "not", "constant",
    "conditional-else", "conditional-no-else", "conditional-chain", "group", "nested-groups",
    "deep-nesting", "comment-after", "statement-in-comment", "comment-line", "title-line",
    "type-line", "blank-line", "crlf", "lone-cr", "ctrl-z", "no-final-line-end",
    "high-inputs", "output-15", "long-line-79", "near-capacity",
)


class Builder:
    """The text of one file, line by line, and the forms it uses."""

    def __init__(self, rng, profile):
        self.rng = rng
        self.max_input, self.max_output = PROFILES[profile]
        self.forms = set()
        self.lines = []

    # ---- operands and expressions -------------------------------------------

    def input_name(self):
        rng = self.rng
        n = rng.randint(0, self.max_input) if rng.random() < 0.8 else rng.randint(0, 9)
        if n > 14:
            self.forms.add("high-inputs")
        letter = "A"
        if rng.random() < 0.2:
            letter = "a"
            self.forms.add("lower-case")
        digits = str(n)
        if rng.random() < 0.05:
            digits = "0" + digits
            self.forms.add("leading-zeros")
        return letter + digits

    def blank(self, p=0.3):
        return self.rng.choice(BLANKS) if self.rng.random() < p else ""

    def operand(self, depth):
        """One operand: (text, kind), kind 'input', 'constant' or 'group'."""
        rng = self.rng
        r = rng.random()
        if depth > 0 and r < 0.18:
            inner = self.expression(depth - 1)
            self.forms.add("group")
            if depth < 3:
                self.forms.add("nested-groups")
            if rng.random() < 0.3:
                self.forms.add("not")
                return "!" + self.blank(0.1) + "(" + self.blank() + inner + self.blank() + ")", "group"
            return "(" + self.blank() + inner + self.blank() + ")", "group"
        if r < 0.28:
            self.forms.add("constant")
            return rng.choice("01"), "constant"
        if r < 0.42:
            self.forms.add("not")
            return "!" + self.blank(0.1) + self.input_name(), "input"
        return self.input_name(), "input"

    def sequence(self, depth):
        """Operands joined by operators, implied AND and AND NOT."""
        rng = self.rng
        text, kind = self.operand(depth)
        for _ in range(rng.choice((0, 1, 1, 2, 2, 3, 4))):
            r = rng.random()
            if r < 0.5:
                op = rng.choice(("&", "|", "^"))
                if kind != "group" and rng.random() < 0.35:
                    # A negated operator; after a constant a blank must come first.
                    gap = self.blank(1.0 if kind == "constant" else 0.4)
                    text += gap + "!" + op
                    self.forms.add({"&": "nand", "|": "nor", "^": "xnor"}[op])
                else:
                    text += self.blank(0.5) + op
                    self.forms.add({"&": "and", "|": "or", "^": "xor"}[op])
                nxt, kind = self.operand(depth)
                text += self.blank(0.5) + nxt
            elif r < 0.8:
                # Implied AND: an input or a group on the right, never a constant.
                gap = self.blank(1.0 if kind == "constant" and rng.random() < 0.5 else 0.3)
                if rng.random() < 0.7:
                    right = self.input_name()
                    if kind == "constant" and gap == "":
                        gap = " "
                    if kind == "input" and gap == "" and len(text) >= 3 and text[-2:].isdigit():
                        self.forms.add("implied-and-two-digits")
                    text += gap + right
                    kind = "input"
                else:
                    right, _ = self.operand(max(depth, 1))
                    if not right.startswith("("):
                        right = "(" + right + ")"
                    text += gap + right
                    kind = "group"
                self.forms.add("implied-and")
            elif kind != "group":
                # AND NOT: '!' then an input or a group.
                gap = self.blank(1.0 if kind == "constant" else 0.3)
                if rng.random() < 0.75:
                    text += gap + "!" + self.blank(0.15) + self.input_name()
                    kind = "input"
                else:
                    text += gap + "!" + self.blank(0.15) + "(" + self.expression(max(depth - 1, 0)) + ")"
                    kind = "group"
                self.forms.add("and-not")
        return text

    def expression(self, depth):
        """A sequence, or a conditional chain of sequences."""
        rng = self.rng
        text = self.sequence(depth)
        if rng.random() < 0.3:
            for _ in range(rng.choice((1, 1, 1, 2, 3))):
                text += self.blank(0.5) + "?" + self.blank(0.5) + self.sequence(depth)
                if rng.random() < 0.6:
                    text += self.blank(0.5) + ":" + self.blank(0.5) + self.sequence(depth)
                    self.forms.add("conditional-else")
                else:
                    self.forms.add("conditional-no-else")
            if text.count("?") > 1:
                self.forms.add("conditional-chain")
        return text

    # ---- statements and lines -------------------------------------------------

    def head(self, output):
        rng = self.rng
        letter = "O"
        if rng.random() < 0.2:
            letter = "o"
            self.forms.add("lower-case")
        digits = str(output)
        if len(digits) == 2 and rng.random() < 0.3:
            digits = digits[0] + rng.choice(BLANKS) + digits[1]
            self.forms.add("output-blanks")
        elif rng.random() < 0.05:
            digits = "0" + digits
            self.forms.add("leading-zeros")
        if output == 15:
            self.forms.add("output-15")
        return self.blank(0.15) + letter + digits + self.blank(0.6) + "=" + self.blank(0.6)

    def comment(self):
        rng = self.rng
        words = ("enable", "chip select", "A7 is R/W", "O0 = /CASRAM", "PIN A7 = RW", "LET x",
                 "TABLE", "END", "/2764", "x & y", "(", "?", "\xe9t\xe9 \xff")
        return rng.choice(words)

    def statement(self, output, budget_depth):
        """An equation line that fits 79 characters; with a comment now and then."""
        rng = self.rng
        saved = set(self.forms)
        for attempt in range(8):
            self.forms = set(saved)
            depth = max(budget_depth - attempt // 2, 0)
            line = self.head(output) + self.expression(depth)
            if rng.random() < 0.25:
                if rng.random() < 0.3:
                    extra = "O%d = %s" % (rng.randint(0, self.max_output), self.input_name())
                    line += self.blank(0.5) + "; " + extra
                    self.forms.add("statement-in-comment")
                else:
                    line += self.blank(0.7) + ";" + self.blank(0.5) + self.comment()
                self.forms.add("comment-after")
            if len(line) <= LINE_VISIBLE:
                if len(line) >= 70:
                    self.forms.add("long-line-79")
                return line
        self.forms = saved
        return "O%d = %s" % (output, self.input_name())

    def directives(self):
        rng = self.rng
        if rng.random() < 0.3:
            self.lines.append(rng.choice(("/ Address decoder, rev B", "/Title", "/ 2764 glue",
                                          "/27C512 part", "/ PIN A7 = RW")))
            self.forms.add("title-line")
        if rng.random() < 0.3:
            line = rng.choice(TYPE_TEXTS)
            if rng.random() < 0.3:
                line += " ; the type"
            self.lines.append(self.blank(0.2) + line)
            self.forms.add("type-line")

    def filler(self):
        rng = self.rng
        r = rng.random()
        if r < 0.08:
            self.lines.append(rng.choice(("", "  ", "\t")))
            self.forms.add("blank-line")
        elif r < 0.14:
            self.lines.append(self.blank(0.3) + "; " + self.comment())
            self.forms.add("comment-line")

    def outputs(self, count):
        return self.rng.sample(range(self.max_output + 1), count)

    def valid_body(self):
        rng = self.rng
        self.directives()
        count = rng.randint(1, min(self.max_output + 1, 8)) if rng.random() < 0.85 else self.max_output + 1
        for output in self.outputs(count):
            self.filler()
            self.lines.append(self.statement(output, rng.choice((0, 1, 1, 2, 2, 3))))
        self.filler()

    def head_output(self, i):
        """The output that line i's equation is for."""
        m = re.match(r"[ \t]*[Oo]([0-9][0-9 \t]*)=", self.lines[i])
        return int(re.sub(r"[ \t]", "", m.group(1))) if m else None

    def free_outputs(self, count):
        """count outputs that no statement uses yet, dropping statements for them if need be."""
        rng = self.rng
        while True:
            statements = [i for i, l in enumerate(self.lines) if l.lstrip()[:1] in ("O", "o")]
            used = {self.head_output(i) for i in statements} - {None}
            free = [n for n in range(self.max_output + 1) if n not in used]
            if len(free) >= count:
                return rng.sample(free, count)
            del self.lines[rng.choice(statements)]

    def deep_statement(self, output, levels):
        head = "O%d=" % output
        core = self.input_name()
        room = LINE_VISIBLE - len(head) - len(core)
        levels = min(levels, room // 2)
        self.forms.add("deep-nesting")
        return head + "(" * levels + core + ")" * levels

    def dense_statement(self, output, length):
        """A conditional chain of constants: four tokens for every two characters."""
        head = "O%d=" % output
        body = "1"
        while len(head) + len(body) + 2 <= length:
            body += "?" + self.rng.choice("01")
        return head + body

    def capacity_lines(self, target):
        """Equations on every output that take target tokens in all, as the
        capacity counts them: each equation's head, '=' and end, and what its
        listing shows (a chain of k '?' of constants lists 4k+1 tokens)."""
        outputs = self.outputs(self.max_output + 1)
        lines, left = [], target
        for n, output in enumerate(outputs[:-1]):
            share = (left - 8) // (len(outputs) - 1 - n)
            k = max(min((share - 4) // 4, (LINE_VISIBLE - 6) // 2), 0)
            lines.append("O%d=1" % output + "".join("?" + self.rng.choice("01") for _ in range(k)))
            left -= 4 * k + 4
        # The last one makes up the rest: an AND chain, 2m+4 tokens, 2m+5 with a '!'.
        m = max(min((left - 4) // 2, (LINE_VISIBLE - 8) // 3), 0)
        lines.append("O%d=" % outputs[-1] + ("!" if (left - 4) % 2 else "") + "&".join(["A1"] * (m + 1)))
        return lines

    # ---- the file's bytes ---------------------------------------------------------

    def finish(self):
        rng = self.rng
        end = "\n"
        r = rng.random()
        if r < 0.15:
            end = "\r\n"
            self.forms.add("crlf")
        elif r < 0.18:
            end = "\r"
            self.forms.add("lone-cr")
        text = end.join(self.lines)
        r = rng.random()
        if r < 0.06:
            self.forms.add("no-final-line-end")
        else:
            text += end
        if rng.random() < 0.08:
            text += "\x1a" + rng.choice(("", "\x1a\x1a", "O1 = junk after the end\n"))
            self.forms.add("ctrl-z")
        return text.encode("latin-1")


# ---- today's errors, put into an otherwise valid file --------------------------------

def inject_error(b, kind):
    """Puts one error of the kind into a statement line of b.lines."""
    rng = b.rng
    statements = [i for i, line in enumerate(b.lines) if "=" in line and line.lstrip()[:1] in ("O", "o")]
    i = rng.choice(statements)
    line = b.lines[i]
    head, _, rhs = line.partition("=")
    if kind == "non-digit":
        if rng.random() < 0.6:
            rhs = rng.choice((" A x & A1", " A & A2", " A(A1)", " A ")) + rhs
        else:
            head = rng.choice(("O ", "O", "o\t"))
    elif kind == "number-too-large":
        choice = rng.random()
        if choice < 0.4:
            rhs = " A%d |%s" % (rng.randint(20, 99), rhs)
        elif choice < 0.6:
            rhs = " A0%d &%s" % (rng.randint(20, 29), rhs)
        else:
            head = "O%d " % rng.choice((15, 16, 17, 23, 99))
    elif kind == "missing-open":
        rhs = rhs.split(";")[0].rstrip() + rng.choice((")", " )", " ? A1 : A2)"))
    elif kind == "missing-close":
        rhs = rng.choice((" (", " !(", " ((")) + rhs.split(";")[0]
    elif kind == "missing-if":
        rhs = rhs.split(";")[0].rstrip() + rng.choice((" : A1", ":0", " ? A1 : A2 : A3"))
        if rng.random() < 0.3:
            rhs = " (A1 : A2) | A3"
    elif kind == "illegal-character":
        bad = rng.choice(("$", "#", "+", "*", "-", "<", ">", "@", "[", "]", "{", "}", "~", ",", ".",
                          "!!A1", "!0", "!1", "A1 ! & A2", "1A2", "0!&A1", "A1 0", "A1 1", "(A1)!A2",
                          "(A1) !& A2", "(A1) 0", "A1 & | A2", "A1 &", "A1 !", "!", "0 1", "10", "\x01",
                          "\x7f", "=A1", "A1 = A2", "A1B", "a3z", "A1_", "A15Q", "A1 2", "A1A"))
        if rng.random() < 0.5:
            rhs = " " + bad + rhs
        else:
            rhs = rhs.split(";")[0].rstrip() + " " + bad
    elif kind == "duplicate-output":
        b.lines.insert(i + 1, line)
    elif kind == "line-too-long":
        pad = rng.randint(81 - len(line), 120 - len(line)) if len(line) < 81 else 1
        if rng.random() < 0.5:
            rhs = rhs.split(";")[0] + " ;" + "x" * pad
        else:
            b.lines.append(rng.choice(("; ", "/ ", "")) + "-" * rng.randint(80, 130))
            return
    elif kind == "too-many-tokens":
        b.lines = [l for l in b.lines if l.lstrip()[:1] not in ("O", "o")]
        b.lines += [b.dense_statement(output, LINE_VISIBLE) for output in b.outputs(b.max_output + 1)]
        return
    b.lines[i] = head + "=" + rhs if kind != "duplicate-output" else b.lines[i]


TODAY_ERRORS = ("non-digit", "number-too-large", "missing-open", "missing-close", "missing-if",
                "illegal-character", "duplicate-output", "line-too-long", "too-many-tokens")


# ---- texts whose errors a --chip run may give meaning to -----------------------------

def extension_lines(b, kind):
    """Lines with an error of the kind, as the extended language would write them."""
    rng = b.rng
    o = b.free_outputs(2)
    if kind == "identifier":
        return [rng.choice(("PIN A7 = RW", "pin O0 = !CASRAM", "LET IO = A1 & A2", "FIELD CPU = [A3..A0]",
                            "O%d = RW & A1" % o[0], "O%d = A1 & _x" % o[0], "O%d = AB" % o[0],
                            "O%d = A1 | CPU:0xD" % o[0], "RW = A1", "OE = A2", "O%d = (A1)B" % o[0],
                            "TABLE CPU => SEG", "END", "O%d = A1 ? X:1" % o[0]))]
    if kind == "long-line":
        body = " & ".join("A%d" % rng.randint(0, b.max_input) for _ in range(rng.randint(21, 60)))
        return ["O%d = %s" % (o[0], body)]
    if kind == "operand-expected":
        end = rng.choice((" &", " !|", " ^", " =", " ?", " :", " (", " & ; more below", " | ;"))
        if end == " =":
            return ["O%d =" % o[0], "  A1 & A2"]
        if end == " :":
            return ["O%d = A1 ? A2 :" % o[0], "  A3"]
        if end == " ?":
            return ["O%d = A1 ?" % o[0], "  A2 : A3"]
        if end == " (":
            return ["O%d = A1 & (" % o[0], "  A2 | A3)"]
        return ["O%d = A1%s" % (o[0], end), "  A2", "O%d = A3" % o[1]]
    if kind == "open-group":
        return ["O%d = (A1 | A2" % o[0], rng.choice(("  & A3)", "", "O%d = A4" % o[1], "; comment", "/ title"))]
    if kind == "nesting":
        levels = rng.randint(40, 60)
        line = "O%d=" % o[0] + rng.choice(("(", "!(", "A1&(", "A1|A2&(")) * levels + "A1"
        return [line[:LINE_VISIBLE]]
    # the token capacity
    return [b.dense_statement(output, LINE_VISIBLE) for output in b.outputs(b.max_output + 1)]


EXTENSION_ERRORS = ("identifier", "long-line", "operand-expected", "open-group", "nesting", "tokens")


class Case:
    def __init__(self, index, profile, kind, detail, text, forms):
        self.index = index
        self.profile = profile
        self.kind = kind  # valid, error, extension
        self.detail = detail  # the error put in, or the special form
        self.text = text
        self.forms = forms


def make_case(seed, index):
    rng = random.Random("tavilorn-differential:%d:%d" % (seed, index))
    profile = rng.choice(("classic", "classic", "chip8", "chip8", "chip16"))
    b = Builder(rng, profile)
    r = rng.random()
    if r < 0.52:
        kind, detail = "valid", "plain"
        b.valid_body()
        special = rng.random()
        if special < 0.06:
            detail = "deep-nesting"
            statements = [i for i, l in enumerate(b.lines) if l.lstrip()[:1] in ("O", "o")]
            chosen = rng.choice(statements)
            b.lines[chosen] = b.deep_statement(b.head_output(chosen) or 0, rng.randint(20, 39))
        elif special < 0.12:
            # A chain of constants on every output, the last ones shorter: under the
            # capacity or a little over it.
            detail = "near-capacity"
            target = rng.randint(1488, 1503) if rng.random() < 0.5 else rng.randint(1200, 1600)
            b.lines = b.capacity_lines(target)
            b.forms.add("near-capacity")
    elif r < 0.85:
        kind = "error"
        detail = rng.choice(TODAY_ERRORS)
        b.valid_body()
        inject_error(b, detail)
        if rng.random() < 0.2:
            inject_error(b, rng.choice(TODAY_ERRORS))
    else:
        kind = "extension"
        detail = rng.choice(EXTENSION_ERRORS)
        b.valid_body()
        where = rng.randint(0, len(b.lines))
        if detail == "tokens":
            b.lines = extension_lines(b, detail)
        else:
            extra = extension_lines(b, detail)
            where = min(where, len(b.lines))
            b.lines[where:where] = extra
    text = b.finish()
    return Case(index, profile, kind, detail, text, sorted(b.forms))


def fixed_cases():
    """The fixed rows, each as a case; the expected message for an error row."""
    rows = []
    for name, text in FIXED_VALID:
        rows.append((name, text.encode(), None))
    for name, text, message in FIXED_ERRORS:
        rows.append((name, text.encode(), message))
    return rows


if __name__ == "__main__":
    import argparse
    import sys

    parser = argparse.ArgumentParser(description="Prints generated equation files.")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--start", type=int, default=0)
    parser.add_argument("--count", type=int, default=1)
    args = parser.parse_args()
    for i in range(args.start, args.start + args.count):
        case = make_case(args.seed, i)
        sys.stdout.write("==== case %d: %s %s %s; forms: %s\n" % (
            i, case.profile, case.kind, case.detail, " ".join(case.forms)))
        sys.stdout.write(case.text.decode("latin-1"))
        if not case.text.endswith(b"\n"):
            sys.stdout.write("\n")
