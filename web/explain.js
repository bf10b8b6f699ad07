// One plain sentence for each equation error, about the very case: what the
// tool's short message means at that character of that line, and what to
// write instead. The tool's own message stays as it is; this is said beside it.

// Tag: EQUATION_ERRORS. The codes of the equation errors, as the core's
// web_error_code gives them (EquationError, src/messages.h).
const ERROR = {
  NON_DIGIT: 0,
  NUMBER_TOO_LARGE: 1,
  MISSING_OPEN: 2,
  MISSING_CLOSE: 3,
  MISSING_IF: 4,
  ILLEGAL_CHARACTER: 5,
  DUPLICATE_OUTPUT: 6,
  LINE_TOO_LONG: 7,
  // The extended language of --chip runs.
  UNKNOWN_NAME: 8,
  NAME_TOO_LONG: 9,
  NAME_TAKEN: 10,
  RESERVED_WORD: 11,
  BAD_DECLARATION: 12,
  FIELD_OPERAND: 13,
  VALUE_TOO_WIDE: 14,
  BAD_VALUE: 15,
  LET_ITSELF: 16,
  VALUE_TWICE: 17,
  TABLE_OPEN: 18,
  TOO_DEEP: 19,
  NAMES_FULL: 20,
  NOT_OUTPUT: 21,
  NOT_INPUT: 22,
};

// The word (a name, a keyword) the character at index is part of, or ''.
function wordAt(text, index) {
  let start = index;
  while (start > 0 && /\w/.test(text[start - 1])) start -= 1;
  return /^[A-Za-z_]\w*/.exec(text.slice(start))?.[0] ?? '';
}

// The declared name of that spelling (any case), or undefined.
const declaredName = (declared, word) =>
  declared.find((n) => n.name.toUpperCase() === word.toUpperCase());

// The field matched just before index (NAME:value), or undefined.
function matchedField(text, index, declared) {
  const head = /([A-Za-z_][A-Za-z0-9_]*):[^:]*$/.exec(text.slice(0, index + 1));
  const field = head && declaredName(declared, head[1]);
  return field?.kind === 'field' ? field : undefined;
}

const VALUES = 'a number (decimal, 0x hex, 0b binary), a range 8..9, or a list [0, 4, 8..9]';

// The sentences of the extended language's errors; '' for another code.
function explainExtended(code, lines, place, run) {
  const text = lines[place.line - 1] ?? '';
  const word = wordAt(text, place.character);
  const declared = run.declared ?? [];
  const named = declaredName(declared, word);
  switch (code) {
    case ERROR.UNKNOWN_NAME: {
      const known = declared.map((n) => n.name);
      const some = known.length
        ? ` The names declared so far: ${known.slice(0, 8).join(', ')}${known.length > 8 ? ', \u2026' : ''}.`
        : '';
      return `${word || 'This name'} is not declared before this line: declare it first (PIN A1 = ${word || 'NAME'}, FIELD or LET), or write a line such as A1.${some}`;
    }
    case ERROR.NAME_TOO_LONG:
      return `${word} has ${word.length} characters: a name has at most 31 (a letter or _, then letters, digits and _).`;
    case ERROR.NAME_TAKEN:
      return named
        ? `${named.name} is declared already, on line ${named.declared}: each name once, and a line has one name at most.`
        : 'This name or this line is declared already: each name once, and a line has one name at most.';
    case ERROR.RESERVED_WORD:
      return `${word || 'This word'} is a keyword (PIN, LET, FIELD, TABLE, END, ELSE), never a name: choose another.`;
    case ERROR.BAD_DECLARATION:
      return 'A declaration reads PIN A7 = RW (! before the name for active low), FIELD CPU = [A3..A0], LET X = expression, or TABLE CPU => SEG with its rows and END.';
    case ERROR.FIELD_OPERAND:
      return `${word} is a field, several lines: match it against a value right after a :, as ${word}:0xD or ${word}:[0, 4, 8..9].`;
    case ERROR.VALUE_TOO_WIDE: {
      const field = matchedField(text, place.character, declared);
      if (!field) return 'The value needs more bits than the field has lines.';
      const width = field.lines.length;
      return `${field.name} has ${width} line${width > 1 ? 's' : ''}: its values go from 0 to ${2 ** width - 1} (0x${(2 ** width - 1).toString(16).toUpperCase()}).`;
    }
    case ERROR.BAD_VALUE:
      return `A value is ${VALUES}, ending at a blank, an operator, ), ?, :, ; or the line end.`;
    case ERROR.LET_ITSELF:
      return `${word || 'This LET'} would stand for an expression that uses it, directly or through other LETs: a LET reads only what was declared before it.`;
    case ERROR.VALUE_TWICE:
      return 'An earlier row of this table names this input value already: each value in one row only (ELSE once).';
    case ERROR.TABLE_OPEN:
      return 'This TABLE has no END: end its rows with a line END before the next statement.';
    case ERROR.TOO_DEEP:
      return `With its LETs and matches written out in place, this statement nests deeper than ${run.language.nestingLimit - 1} groups: write some of it without parentheses.`;
    case ERROR.NAMES_FULL:
      return 'The text declares more than a run holds: 256 names, 65,535 tokens of LETs together, 8,192 rows a table.';
    case ERROR.NOT_OUTPUT:
      return `Only an output or an output's name stands before =${named ? `: ${named.name} is ${named.kind === 'let' ? 'a LET' : `an ${named.kind}`}` : ''}${named?.kind === 'let' ? '; define it with LET' : ''}.`;
    case ERROR.NOT_INPUT:
      return `${word || 'This name'} names an output: an equation reads inputs, their names, matched fields and LETs.`;
    default:
      return '';
  }
}

const OPERATORS = '& ^ | ! ( ) ? :';

const isBlank = (c) => c === ' ' || c === '\t';
const isDigit = (c) => c >= '0' && c <= '9';
const isOperator = (c) => c === '&' || c === '|' || c === '^';

// The last character before index that is not a blank, and its index.
function before(text, index) {
  let i = index - 1;
  while (i >= 0 && isBlank(text[i])) i -= 1;
  return { c: i >= 0 ? text[i] : '', at: i };
}

// The number that ends at index (its last digit there) and the letter before it.
function numberEndingAt(text, index) {
  let start = index;
  while (start > 0 && isDigit(text[start - 1])) start -= 1;
  return { letter: (text[start - 1] ?? '').toUpperCase(), digits: text.slice(start, index + 1) };
}

// The parts (of the selector's, see core.js) that have the line n, input
// (letter A) or data output (O), the smallest first, a 27C part before
// another of its size.
export function partsWithLine(parts, letter, n) {
  const rank = (p) => p.size * 2 + (p.part.startsWith('27C') ? 0 : 1);
  return parts
    .filter((p) => (letter === 'A' ? p.inputs > n : p.width > n))
    .sort((a, b) => rank(a) - rank(b));
}

// A classic run's line beyond the 1992 language's, which a part has: the
// types to choose instead, or ''.
function partToChoose(name, letter, n, language, parts) {
  const highest = letter === 'A' ? language.highestInput : language.highestOutput;
  const having = n > highest ? partsWithLine(parts, letter, n) : [];
  if (having.length === 0) return '';
  const range = letter === 'A' ? `inputs go up to A${highest}` : `outputs go up to O${highest}`;
  const choose =
    letter === 'A'
      ? `${having[0].part} or larger`
      : `a ${having[0].width}-bit part (${having.map((p) => p.part).join(', ')})`;
  return `${name}: ${range} in the 1992 language; for ${name}, choose ${choose} under EPROM type.`;
}

// chip: { name, inputs, language } of the chip the run is for (inputs: its
// address inputs; language: what a run for it takes, see core.js); parts:
// the types of the extended language.
function tooLarge(text, index, chip, parts = []) {
  const { letter, digits } = numberEndingAt(text, index);
  const name = `${letter}${digits}`;
  const { highestInput, highestOutput, dataWidth } = chip.language;
  const instead = chip.language.extended
    ? ''
    : partToChoose(name, letter, Number(digits), chip.language, parts);
  if (instead) return instead;
  if (letter === 'O' && dataWidth > highestOutput)
    return `${name}: outputs go up to O${highestOutput}, the data lines of a ${chip.name}.`;
  if (letter === 'O') {
    return `${name}: outputs go up to O${highestOutput}, and only O0..O${dataWidth - 1} reach the chip.`;
  }
  if (chip.inputs > highestInput)
    return `${name}: inputs go up to A${highestInput}, the highest address line of a ${chip.name}.`;
  return (
    `${name}: inputs go up to A${highestInput}; a ${chip.name} uses A0..A${chip.inputs - 1}, ` +
    `and A${chip.inputs}..A${highestInput} read 0 there.`
  );
}

// The ranges of the names, as the sentences give them.
const inputRange = (names) => `A0..A${names.highestInput}`;
const outputRange = (names) => `O0..O${names.highestOutput}`;

function illegal(text, index, { language, names }) {
  const c = text[index] ?? '';
  const previous = before(text, index);
  const p = previous.c;
  const blankBefore = previous.at < index - 1;
  const equals = text.indexOf('=');
  if (equals < 0 || equals > index) {
    return 'An equation needs = right after its output: O1 = A1.';
  }
  if (c === '' && (isOperator(p) || p === '!' || p === '?' || p === ':' || p === '(')) {
    return `The line ends after ${p}: an input, a constant or a group must follow it.`;
  }
  if (c === '') return 'The line ends where an operand or an operator is still needed.';
  if (/[A-Za-z]/.test(c) && !/[AaOo]/.test(c)) {
    return `${c} is not a letter of the equations: inputs ${inputRange(names)}, outputs ${outputRange(names)}.`;
  }
  if (isOperator(c) && p === '!' && blankBefore) {
    return `The ! of a negated operator stands right before it: write !${c}, or drop the !.`;
  }
  if (c === '!' && p === '!') return '! negates an input or a group once: !!A1 is A1.';
  if ((c === '0' || c === '1') && p === '!') {
    return `! negates an input or a group only: write ${c === '0' ? 1 : 0} for !${c}.`;
  }
  if (p === ')' && (c === '!' || c === '0' || c === '1')) {
    return `After ) neither a ! nor a constant may follow: write ) & ${c}\u2026, or put the group on the right.`;
  }
  if ((p === '0' || p === '1') && !blankBefore && (c === '!' || isDigit(c) || /[Aa]/.test(c))) {
    return `A constant cannot be followed directly by an input, a ! or a digit: write ${p} & ${c}\u2026`;
  }
  if ((c === '0' || c === '1') && blankBefore) {
    return `A constant after an operand and a blank is refused: write & ${c}, or no blank if you meant a longer number.`;
  }
  if (isOperator(c) && (isOperator(p) || p === '(' || p === '=' || p === '?' || p === ':')) {
    return `${c} follows ${p} directly: an input, a constant or a group must stand between them.`;
  }
  if (!/[AaOo0-9!()?:&|^]/.test(c)) {
    return `${c} is not part of the equations: inputs ${inputRange(names)}, the constants 0 and 1, ${OPERATORS}, and ; for a comment.`;
  }
  return `${c} is not allowed here (or a group here would nest deeper than ${language.nestingLimit} levels).`;
}

// The line of an earlier equation for the output named at index, or 0.
function earlierLine(lines, lineNumber, text) {
  const named = /^[ \t]*[Oo]([0-9 ]+)=/.exec(text);
  if (!named) return 0;
  const output = Number(named[1].replaceAll(' ', ''));
  for (let i = 0; i < lineNumber - 1; i += 1) {
    const other = /^[ \t]*[Oo]([0-9 ]+)=/.exec(lines[i]);
    if (other && Number(other[1].replaceAll(' ', '')) === output) return i + 1;
  }
  return 0;
}

function openGroups(text) {
  const code = text.split(';')[0];
  return [...code].filter((c) => c === '(').length - [...code].filter((c) => c === ')').length;
}

// The sentence for an error: its code (as web_error_code gives it), the
// lines of the text, the error's { line, character }, and what the run
// applies: { chip and parts (see tooLarge), language (the run's, see core.js), names
// (the language whose names the sentences give: a run from the file's, as
// the syntax card gives them), declared (the names the text declared, see
// core.js) }.
export function explainError(code, lines, place, run) {
  const text = lines[place.line - 1] ?? '';
  const index = place.character;
  switch (code) {
    case ERROR.NON_DIGIT: {
      const letter = before(text, index).c.toUpperCase();
      const range = letter === 'O' ? outputRange(run.names) : inputRange(run.names);
      return `${letter || 'A letter'} needs its number right after it, with no blank: ${range}.`;
    }
    case ERROR.NUMBER_TOO_LARGE:
      return tooLarge(text, index, run.chip, run.parts);
    case ERROR.MISSING_OPEN:
      return 'This ) closes no (: remove it, or add the ( it belongs to.';
    case ERROR.MISSING_CLOSE: {
      const open = Math.max(1, openGroups(text));
      return `The line ends with ${open} ( still open: close ${open > 1 ? 'them' : 'it'} with ).`;
    }
    case ERROR.MISSING_IF:
      return 'A : needs a ? before it in the same parentheses (condition ? then : else); put an inner conditional in parentheses.';
    case ERROR.ILLEGAL_CHARACTER:
      return illegal(text, index, run);
    case ERROR.DUPLICATE_OUTPUT: {
      const earlier = earlierLine(lines, place.line, text);
      const where = earlier ? ` on line ${earlier}` : '';
      return `This output has an equation already${where}: one equation an output, so combine them.`;
    }
    case ERROR.LINE_TOO_LONG:
      return `A line holds ${run.language.lineLimit} characters with its line end (a tab is one, a ; after an equation starts the count again): shorten it. The run ends here.`;
    default:
      return explainExtended(code, lines, place, run);
  }
}
