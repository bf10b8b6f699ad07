// Pictures of one output over the ROM image: a Karnaugh-style map over two
// groups of inputs (rows and columns, each in Gray code), the other inputs
// held at chosen levels, and a map of the whole address space. The image is
// taken as its data words, one an address the inputs see: the bytes of a
// bytewide chip, the 16-bit words of a 16-bit part (dataWords).

export const GROUP_LIMIT = 4; // inputs a group of rows or columns takes at most

// The Gray code sequence of n bits: neighbours differ in one bit.
export function grayCodes(bits) {
  const codes = [];
  for (let i = 0; i < 1 << bits; i += 1) codes.push(i ^ (i >> 1));
  return codes;
}

// The address bits one code sets: group lists inputs most significant first.
function addressBits(group, code) {
  let bits = 0;
  group.forEach((input, j) => {
    if ((code >> (group.length - 1 - j)) & 1) bits |= 1 << input;
  });
  return bits;
}

// The data words of an image: the image itself on a bytewide chip; on a
// 16-bit part its words, the low byte (O0..O7) at the even address.
export function dataWords(image, width) {
  if (width !== 16) return image;
  const words = new Uint16Array(image.length >> 1);
  for (let a = 0; a < words.length; a += 1) words[a] = image[2 * a] | (image[2 * a + 1] << 8);
  return words;
}

// The map as data. inputs[n] is { role: 'fixed' | 'rows' | 'columns', level: 0 | 1 };
// only the first addressLines inputs exist on the chip, the others are 0.
// Returns { rows, columns, cells[r][c] = { address, value } }.
export function karnaughMap(image, output, inputs, addressLines) {
  const group = (role) => {
    const chosen = [];
    for (let n = addressLines - 1; n >= 0; n -= 1) {
      if (inputs[n].role === role) chosen.push(n);
    }
    return chosen;
  };
  const rows = group('rows');
  const columns = group('columns');
  let base = 0;
  for (let n = 0; n < addressLines; n += 1) {
    if (inputs[n].role === 'fixed' && inputs[n].level === 1) base |= 1 << n;
  }
  const rowCodes = grayCodes(rows.length);
  const columnCodes = grayCodes(columns.length);
  const cells = rowCodes.map((r) =>
    columnCodes.map((c) => {
      const address = base | addressBits(rows, r) | addressBits(columns, c);
      return { address, value: (image[address] >> output) & 1 };
    }),
  );
  return { rows, columns, rowCodes, columnCodes, cells };
}

const bitsText = (code, length) => (length === 0 ? '' : code.toString(2).padStart(length, '0'));
const groupText = (group, names) =>
  group.map((n) => (names?.A?.[n] ? `A${n} (${names.A[n]})` : `A${n}`)).join(' ');
export const hexAddress = (address) => `0x${address.toString(16).toUpperCase().padStart(4, '0')}`;

// The inputs among the first addressLines on which the output depends, in
// ascending order: those where flipping the address bit flips the output
// somewhere in the image.
export function dependencies(image, output, addressLines) {
  const found = [];
  for (let n = 0; n < addressLines; n += 1) {
    const bit = 1 << n;
    for (let address = 0; address < image.length; address += 1) {
      if ((address & bit) === 0 && ((image[address] ^ image[address | bit]) >> output) & 1) {
        found.push(n);
        break;
      }
    }
  }
  return found;
}

// Fills the table element with the map; each cell carries data-address and
// data-value. With a note instead of values (no image), the cells stay
// empty; an addition is said after the caption. names (see lineNames in
// names.js) puts each named line's name beside it in the caption.
export function renderKarnaughMap(table, map, output, note = '', addition = '', names = null) {
  const doc = table.ownerDocument;
  table.replaceChildren();
  const caption = doc.createElement('caption');
  const rowsName = map.rows.length ? groupText(map.rows, names) : 'no inputs';
  const columnsName = map.columns.length ? groupText(map.columns, names) : 'no inputs';
  const outputName = names?.O?.[output] ? ` (${names.O[output]})` : '';
  caption.textContent = note || `O${output}${outputName}: rows ${rowsName}, columns ${columnsName}`;
  if (addition) {
    const said = doc.createElement('span');
    said.className = 'stale-note';
    said.textContent = addition;
    caption.append(said);
  }
  table.append(caption);

  const head = doc.createElement('thead');
  const headRow = doc.createElement('tr');
  const corner = doc.createElement('th');
  corner.scope = 'col';
  corner.className = 'corner';
  corner.textContent = `${groupText(map.rows) || '—'} \\ ${groupText(map.columns) || '—'}`;
  headRow.append(corner);
  for (const code of map.columnCodes) {
    const th = doc.createElement('th');
    th.scope = 'col';
    th.textContent = bitsText(code, map.columns.length) || 'value';
    headRow.append(th);
  }
  head.append(headRow);

  const body = doc.createElement('tbody');
  map.cells.forEach((row, r) => {
    const tr = doc.createElement('tr');
    const th = doc.createElement('th');
    th.scope = 'row';
    th.textContent = bitsText(map.rowCodes[r], map.rows.length) || 'value';
    tr.append(th);
    for (const cell of row) {
      const td = doc.createElement('td');
      td.dataset.address = hexAddress(cell.address);
      if (note) {
        td.className = 'none';
        td.textContent = '\u00b7';
      } else {
        td.dataset.value = String(cell.value);
        td.className = cell.value ? 'lit' : 'dark';
        td.textContent = String(cell.value);
        td.title = `${hexAddress(cell.address)}: O${output} = ${cell.value}`;
      }
      tr.append(td);
    }
    body.append(tr);
  });
  table.append(head, body);
}

// The whole-chip map's shape: columns take the low address bits.
export function chipShape(addressLines) {
  const columnBits = Math.ceil(addressLines / 2);
  return { columns: 1 << columnBits, rows: 1 << (addressLines - columnBits), columnBits };
}

// Draws every address of the image on the canvas, one pixel each: address =
// row * columns + column. Returns how many addresses have the output at 1.
export function renderChipMap(canvas, image, output, colours) {
  const addressLines = Math.round(Math.log2(image.length));
  const { columns, rows } = chipShape(addressLines);
  canvas.width = columns;
  canvas.height = rows;
  const context = canvas.getContext('2d');
  const pixels = context.createImageData(columns, rows);
  // A pixel a word: a million of them on the largest part.
  const packed = (rgba) => new Uint32Array(new Uint8Array(rgba).buffer)[0];
  const [on1, off] = [packed(colours.lit), packed(colours.dark)];
  const points = new Uint32Array(pixels.data.buffer);
  let lit = 0;
  for (let address = 0; address < image.length; address += 1) {
    const on = (image[address] >> output) & 1;
    lit += on;
    points[address] = on ? on1 : off;
  }
  context.putImageData(pixels, 0, 0);
  return lit;
}
