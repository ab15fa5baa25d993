// Text as ISO 8859-15 bytes, one of the character sets the legal export may use (article
// A47 A-1 du LPF): the page's typographic marks become their plain equivalents, and any other
// character outside the set becomes "?" rather than stopping the export.

// The eight places where ISO 8859-15 differs from Latin-1.
const DIFFERENCES = new Map([
  ["€", 0xa4],
  ["Š", 0xa6],
  ["š", 0xa8],
  ["Ž", 0xb4],
  ["ž", 0xb8],
  ["Œ", 0xbc],
  ["œ", 0xbd],
  ["Ÿ", 0xbe],
]);
const REMPLACES_PAR_LATIN9 = new Set([0xa4, 0xa6, 0xa8, 0xb4, 0xb8, 0xbc, 0xbd, 0xbe]);

const EQUIVALENTS = new Map([
  ["\u2018", "'"],
  ["\u2019", "'"],
  ["\u201C", '"'],
  ["\u201D", '"'],
  ["\u2013", "-"],
  ["\u2014", "-"],
  ["\u2026", "..."],
  ["\u202F", " "],
  ["\u2009", " "],
  ["\u2007", " "],
]);

export function versLatin9(texte) {
  const octets = [];
  for (const caractere of String(texte).normalize("NFC")) {
    const equivalent = EQUIVALENTS.get(caractere);
    if (equivalent !== undefined) {
      for (const c of equivalent) octets.push(c.charCodeAt(0));
      continue;
    }
    const point = caractere.codePointAt(0);
    if (DIFFERENCES.has(caractere)) octets.push(DIFFERENCES.get(caractere));
    else if (point < 0x100 && !REMPLACES_PAR_LATIN9.has(point)) octets.push(point);
    else octets.push(0x3f);
  }
  return Uint8Array.from(octets);
}
