// The equation language in brief, beside the editor: its limits those of
// the language the text was last run in (a classic run's, or a --chip
// run's, read from the core), and the part of it for that language.
import { partsWithLine } from './explain.js';
import { $ } from './state.js';

// The type selector's group of the parts, which read the extended language.
export const EXTENDED_LANGUAGE = 'extended language (names, fields, tables)';

// An element's data-limits names the limit each number of its own text
// stands for, in their order ('-': a number kept as written); each text
// node is kept whole, so that the card is laid out as before. An element
// with data-language="classic" or "extended" is shown, and its limits
// set, for that language only.
export function showLanguage(language) {
  const card = $('syntax-card');
  const limits = {
    'highest-input': language.highestInput,
    'highest-output': language.highestOutput,
    'highest-data-output': language.dataWidth - 1,
    'line-limit': language.lineLimit,
    'nesting-limit': language.nestingLimit,
    'nested-groups': language.nestingLimit - 1,
  };
  const shown = language.extended ? 'extended' : 'classic';
  for (const element of card.querySelectorAll('[data-limits]')) {
    // The other language's limits stay as they are, hidden.
    const of = element.closest('[data-language]')?.dataset.language;
    if (of && of !== shown) continue;
    const names = element.dataset.limits.split(' ');
    const texts = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE);
    for (const text of texts) {
      text.data = text.data.replace(/\d+/g, (number) => {
        const name = names.shift();
        return name in limits ? String(limits[name]) : number;
      });
    }
  }
  for (const element of card.querySelectorAll('[data-language]')) {
    element.hidden = element.dataset.language !== shown;
  }
  $('type-language').textContent = language.extended
    ? `Read in the ${EXTENDED_LANGUAGE}.`
    : 'Read in the 1992 language.';
}

// The lines the parts have beyond a classic run's, in the card's head of
// the extended language: the highest input of any part, the first input
// beyond the 1992 language's and the smallest part with it, the highest
// data output. types: the selector's (see core.js); classic: the language
// of a run from the file.
export function showPartLines(types, classic) {
  const parts = types.filter((t) => t.language.extended);
  if (parts.length === 0) return;
  const first = classic.highestInput + 1;
  const widest = partsWithLine(parts, 'A', first)[0];
  const texts = {
    'highest-input': `A${Math.max(...parts.map((p) => p.inputs)) - 1}`,
    'first-wide-input': `A${first}`,
    'first-wide-part': widest?.part ?? '',
    'highest-output': `O${Math.max(...parts.map((p) => p.width)) - 1}`,
  };
  for (const element of $('syntax-card').querySelectorAll('[data-parts]')) {
    element.textContent = texts[element.dataset.parts];
  }
}
