// The names a --chip run's text declared, as the page shows them: the
// read-only pin table beside the editor, each line's name beside the line
// in the maps, and the names the vectors may use. All of it comes from the
// core's reading of the text (core.js, run().names), none from the page's.
import { $ } from './state.js';

const lineText = (outputs, { line, negated }) =>
  `${negated ? '!' : ''}${outputs ? 'O' : 'A'}${line}`;

// A name's lines as the table gives them: "A7", "A3..A0" for a run of lines
// in order, else a list, a field's line read negated marked with ! (an
// active-low pin says so in a column of its own).
function linesText(name) {
  const { outputs } = name;
  const lines =
    name.kind === 'field' ? name.lines : name.lines.map((l) => ({ ...l, negated: false }));
  const step = lines.length > 1 ? lines[1].line - lines[0].line : 0;
  const run =
    lines.length > 2 &&
    Math.abs(step) === 1 &&
    lines.every((l, k) => !l.negated && l.line === lines[0].line + k * step);
  if (run) return `${lineText(outputs, lines[0])}..${lineText(outputs, lines.at(-1))}`;
  return lines.map((l) => lineText(outputs, l)).join(', ');
}

const KIND_TEXT = {
  input: 'input',
  output: 'output',
  field: 'field',
  let: 'LET',
};

// The name each line has, for the maps: { A: [], O: [] }, by line number,
// a line's own name ("RW", "!CASRAM" for an active-low one) before its
// place in a field ("CPU[3]", bit 3 of CPU); undefined for a line without.
export function lineNames(result) {
  const names = { A: [], O: [] };
  const declared = result?.language?.extended ? result.names : [];
  for (const n of declared) {
    if (n.kind !== 'input' && n.kind !== 'output') continue;
    const [line] = n.lines;
    names[n.outputs ? 'O' : 'A'][line.line] = `${line.negated ? '!' : ''}${n.name}`;
  }
  for (const n of declared) {
    if (n.kind !== 'field') continue;
    const side = names[n.outputs ? 'O' : 'A'];
    n.lines.forEach((l, k) => {
      side[l.line] ??= `${n.name}[${n.lines.length - 1 - k}]`;
    });
  }
  return names;
}

// A line with its name beside it, as the maps write it: "A7 (RW)", or "A7".
export function namedLine(letter, n, names) {
  const name = names?.[letter]?.[n];
  return name ? `${letter}${n} (${name})` : `${letter}${n}`;
}

function cell(row, text, header = false) {
  const c = document.createElement(header ? 'th' : 'td');
  if (header) c.scope = 'row';
  c.textContent = text;
  row.append(c);
}

// The pin table and the vectors' names for the run: shown for a --chip run
// whose text declares names, hidden otherwise.
export function showNames(result) {
  const declared = result?.language?.extended ? result.names : [];
  const rows = declared.map((n) => {
    const row = document.createElement('tr');
    cell(row, n.name, true);
    cell(row, n.kind === 'field' && n.outputs ? 'field of outputs' : KIND_TEXT[n.kind]);
    cell(row, n.lines.length ? linesText(n) : '\u2014');
    const low = n.lines.filter((l) => l.negated).length;
    cell(
      row,
      n.lines.length === 0
        ? '\u2014'
        : low === 0
          ? 'no'
          : low === n.lines.length
            ? 'yes'
            : 'the lines marked !',
    );
    cell(row, String(n.declared));
    row.dataset.name = n.name;
    return row;
  });
  $('pin-table').tBodies[0].replaceChildren(...rows);
  $('pin-box').hidden = rows.length === 0;

  const usable = declared.filter((n) => n.kind !== 'let');
  const hint = $('vector-names');
  hint.hidden = usable.length === 0;
  hint.textContent = usable.length
    ? `Names the vectors may use: ${usable
        .map(
          (n) =>
            `${n.name} (${linesText(n)}${n.kind !== 'field' && n.lines[0].negated ? ', active low' : ''})`,
        )
        .join(', ')}.`
    : '';
}
