"""The classes of the old program's equation errors that the extended
language of --chip runs may give a meaning to, read from its standard error.

Each faulty line is reported as an empty line, one space and the line (the
offending line as far as it was read, then the rest of it), a marker line
(spaces, then the byte 0x17 under the offending character, one column after
the line's last character when the fault is the line end), and
"  Error in equation: " with the message. The marker's column, less one for
the echo's leading space, is the offending character's index in the line.

The classes:
  identifier        the marker under a letter or '_' that starts a name: a
                    letter other than A/O, or A/O followed by a letter or '_'
                    (A1B, 1A2 and A x are not: a line reference, a constant)
  long-line         "read too many chars in equation"
  operand-expected  "illegal character" at the line end or at a ';', after
                    an operator, '=', '?', ':' or '('
  open-group        "missing  )  ", which is reported only at the line end
                    or at a ';'
  nesting           "illegal character" at a character that the language's
                    grammar takes there: only the operator stack's depth
                    refuses it
  tokens            "Error: too many chars in all equations combined."
"""

MARKER = 0x17
REPORT = b"  Error in equation: "
TOKENS_TEXT = b"Error: too many chars in all equations combined."

ILLEGAL = b"illegal character"
MISSING_CLOSE = b"missing  )  "
LINE_TOO_LONG = b"read too many chars in equation"

CLASSES = ("identifier", "long-line", "operand-expected", "open-group", "nesting", "tokens")

BLANKS = b" \t"
OPERATORS = b"&|^"


def reports(stderr):
    """The equation error reports in stderr: (line, index, message) each."""
    lines = stderr.split(b"\n")
    found = []
    for i, line in enumerate(lines):
        if not line.startswith(REPORT) or i < 2:
            continue
        echo, marker = lines[i - 2], lines[i - 1]
        column = marker.find(bytes([MARKER]))
        if column < 1 or not echo.startswith(b" ") or marker[:column].strip(b" "):
            found.append((None, None, line[len(REPORT):]))
            continue
        found.append((echo[1:], column - 1, line[len(REPORT):]))
    return found


# ---- the grammar of the 1992 language, without the operator stack ------------------

def _after(c, pending):
    """AFTER_OPERAND (pending) and AFTER_GROUP: the next state, or None."""
    if c in BLANKS:
        return "after" if pending else "group"
    if pending and c == ord("!"):
        return "not-after"
    if c in OPERATORS or c == ord("(") or c in b"?:":
        return "operand"
    if c in b"Aa":
        return "input-start"
    if c == ord(")"):
        return "group"
    if c == ord(";"):
        return "comment"
    if c in b"\n\r":
        return "start"
    return None


def _step(state, c):
    """The translator's state after character c, or None where it refuses c."""
    digit = 0x30 <= c <= 0x39
    if state == "start":
        if c in b"Oo":
            return "output-start"
        if c == ord(";"):
            return "comment"
        if c == ord("/"):
            return "directive"
        return "start" if c in BLANKS or c in b"\n\r" else None
    if state == "output-start":
        return "output" if digit else None
    if state == "output":
        if digit or c in BLANKS:
            return "output"
        return "operand" if c == ord("=") else None
    if state == "operand":
        if c in b"Aa":
            return "input-start"
        if c in b"01":
            return "constant"
        if c == ord("!"):
            return "prefix-not"
        return "operand" if c == ord("(") or c in BLANKS else None
    if state == "prefix-not":
        if c in b"Aa":
            return "input-start"
        if c == ord("("):
            return "operand"
        return "prefix-not" if c in BLANKS else None
    if state == "input-start":
        return "input" if digit else None
    if state == "input":
        return "input" if digit else _after(c, True)
    if state == "constant":
        return None if c in b"Aa!01" else _after(c, True)
    if state == "after":
        return _after(c, True)
    if state == "not-after":
        if c in OPERATORS or c == ord("("):
            return "operand"
        if c in b"Aa":
            return "input-start"
        return "prefix-not" if c in BLANKS else None
    if state == "group":
        return _after(c, False)
    return state  # comment, directive: nothing is refused


def grammar_takes(line, index):
    """Whether the grammar alone takes the character at index (the line end past
    the last one) after the characters before it."""
    state = "start"
    for c in line[:index]:
        state = _step(state, c & 0x7F)
        if state is None:
            return False
    c = line[index] & 0x7F if index < len(line) else ord("\n")
    return _step(state, c) is not None


# ---- the classes ------------------------------------------------------------------------

def _is_name_start(c):
    return c == ord("_") or (0x41 <= c <= 0x5A) or (0x61 <= c <= 0x7A)


def _is_word(c):
    return _is_name_start(c) or 0x30 <= c <= 0x39


def starts_name(line, index):
    """The character at index is a letter or '_' of a word that is a name, not a
    line reference (A or O and a digit) or a number."""
    if index >= len(line) or not _is_name_start(line[index]):
        return False
    start = index
    while start > 0 and _is_word(line[start - 1]):
        start -= 1
    first = line[start]
    if not _is_name_start(first):
        return False
    if first in b"AaOo":
        second = line[start + 1] if start + 1 < len(line) else None
        return second is not None and _is_name_start(second)
    return True


def operand_expected_at_end(line, index):
    if index < len(line) and line[index] != ord(";"):
        return False
    before = line[:index].rstrip(BLANKS)
    return len(before) > 0 and before[-1] in b"&|^=?:("


def classify_report(line, index, message):
    """The class of one report, or None when it is none of them."""
    if message == LINE_TOO_LONG:
        return "long-line"
    if message == MISSING_CLOSE:
        return "open-group"
    if line is None or index > len(line):
        return None
    if starts_name(line, index):
        return "identifier"
    if message != ILLEGAL:
        return None
    if operand_expected_at_end(line, index):
        return "operand-expected"
    if grammar_takes(line, index):
        return "nesting"
    return None


def classify(stderr):
    """The classes of the old program's errors in stderr, as a sorted list."""
    found = set()
    if TOKENS_TEXT in stderr:
        found.add("tokens")
    for line, index, message in reports(stderr):
        cls = classify_report(line, index, message)
        if cls is not None:
            found.add(cls)
    return sorted(found)
