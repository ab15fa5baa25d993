// Geometry of the recognised words of a document: each word record has its text "t", its centre
// ("x", "y", y growing downwards), its top edge as a vector ("dx", "dy") and its height "h", in
// pixels of its page's image. A word is referred to by { page, mot }, its indices in the reply.

// Flattens the page records into one list of words that remember where they came from.
export function aplatir(pages) {
  return pages.flatMap((page, numero) =>
    (page.mots ?? []).map((m, indice) => ({
      t: String(m.t ?? ""),
      x: m.x,
      y: m.y,
      dx: m.dx,
      dy: m.dy,
      h: m.h,
      page: numero,
      indice,
    })),
  );
}

export function reference(mot) {
  return { page: mot.page, mot: mot.indice };
}

// The y that the line of `mot` reaches at abscissa x, following the slant of its top edge.
function yDeLaLigne(mot, x) {
  const pente = mot.dx > 0 ? mot.dy / mot.dx : 0;
  return mot.y + (x - mot.x) * pente;
}

export function memeLigne(a, b) {
  return a.page === b.page && Math.abs(b.y - yDeLaLigne(a, b.x)) < Math.max(a.h, b.h) / 2;
}

// The words after `mot` on its line, from left to right.
export function suiteDeLigne(mots, mot) {
  return mots.filter((m) => m !== mot && m.x > mot.x && memeLigne(mot, m)).sort((a, b) => a.x - b.x);
}

// The nearest word just under `mot` (within two line heights) that overlaps it horizontally.
export function dessous(mots, mot) {
  const gauche = mot.x - Math.abs(mot.dx) / 2;
  const droite = mot.x + Math.abs(mot.dx) / 2;
  return (
    mots
      .filter((m) => m.page === mot.page && m.y > mot.y + mot.h / 2 && m.y - mot.y < 2.5 * Math.max(mot.h, m.h))
      .filter((m) => m.x + Math.abs(m.dx) / 2 >= gauche && m.x - Math.abs(m.dx) / 2 <= droite)
      .sort((a, b) => a.y - b.y)[0] ?? null
  );
}

// Reading order: page, then top to bottom.
export function plusBasDansLeDocument(a, b) {
  return a.page - b.page || a.y - b.y;
}
