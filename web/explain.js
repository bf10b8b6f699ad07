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
};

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

// chip: { name, inputs, language } of the chip the run is for (inputs: its
// address inputs; language: what a run for it takes, see core.js).
function tooLarge(text, index, chip) {
  const { letter, digits } = numberEndingAt(text, index);
  const name = `${letter}${digits}`;
  const { highestInput, highestOutput, dataWidth } = chip.language;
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
// applies: { chip (see tooLarge), language (the run's, see core.js), names
// (the language whose names the sentences give: a run from the file's, as
// the syntax card gives them) }.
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
      return tooLarge(text, index, run.chip);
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
      return '';
  }
}
