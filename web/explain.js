// One plain sentence for each equation error, about the very case: what the
// tool's short message means at that character of that line, and what to
// write instead. The tool's own message stays as it is; this is said beside it.

const INPUTS = 'inputs A0..A14';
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

// chip: { name, lines, width, chip } of the chip the run is for (lines: its
// address lines; chip: run as --chip=NAME, whose inputs go up to A19).
function tooLarge(text, index, chip) {
  const { letter, digits } = numberEndingAt(text, index);
  const name = `${letter}${digits}`;
  if (letter === 'O' && chip.width === 16)
    return `${name}: outputs go up to O15, the data lines of a ${chip.name}.`;
  if (letter === 'O') return `${name}: outputs go up to O14, and only O0..O7 reach the chip.`;
  const last = chip.chip ? 19 : 14;
  if (chip.lines > last)
    return `${name}: inputs go up to A${last}, the highest address line of a ${chip.name}.`;
  return (
    `${name}: inputs go up to A${last}; a ${chip.name} uses A0..A${chip.lines - 1}, ` +
    `and A${chip.lines}..A${last} read 0 there.`
  );
}

function illegal(text, index) {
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
    return `${c} is not a letter of the equations: ${INPUTS}, outputs O0..O14.`;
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
    return `${c} is not part of the equations: ${INPUTS}, the constants 0 and 1, ${OPERATORS}, and ; for a comment.`;
  }
  return `${c} is not allowed here (or a group here would nest deeper than 40 levels).`;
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

// The sentence for an error: its message (as the report writes it, trimmed),
// the lines of the text, the error's { line, character } and the chip.
export function explainError(message, lines, place, chip) {
  const text = lines[place.line - 1] ?? '';
  const index = place.character;
  switch (message) {
    case 'unexpected non-digit': {
      const letter = before(text, index).c.toUpperCase();
      const range = letter === 'O' ? 'O0..O14' : 'A0..A14';
      return `${letter || 'A letter'} needs its number right after it, with no blank: ${range}.`;
    }
    case 'Addr # too large':
      return tooLarge(text, index, chip);
    case 'missing  (':
      return 'This ) closes no (: remove it, or add the ( it belongs to.';
    case 'missing  )': {
      const open = Math.max(1, openGroups(text));
      return `The line ends with ${open} ( still open: close ${open > 1 ? 'them' : 'it'} with ).`;
    }
    case 'missing  ?  in conditional':
      return 'A : needs a ? before it in the same parentheses (condition ? then : else); put an inner conditional in parentheses.';
    case 'illegal character':
      return illegal(text, index);
    case 'duplicate equation for Output': {
      const earlier = earlierLine(lines, place.line, text);
      const where = earlier ? ` on line ${earlier}` : '';
      return `This output has an equation already${where}: one equation an output, so combine them.`;
    }
    case 'read too many chars in equation':
      return 'A line holds 80 characters with its line end (a tab is one, a ; after an equation starts the count again): shorten it. The run ends here.';
    default:
      return '';
  }
}
