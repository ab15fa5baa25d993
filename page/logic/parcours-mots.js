// The order in which the recognised words of a document are gone through from the keyboard:
// page by page, line by line from the top, each line from left to right. A place in that order
// is { ligne, rang }: the index of the line, and of the word within its line.

import { memeLigne, plusBasDansLeDocument } from "./mots.js";

// The words (of mots.aplatir) grouped into lines, in reading order.
export function lignesDeLecture(mots) {
  const lignes = [];
  for (const mot of [...mots].sort(plusBasDansLeDocument)) {
    // A line is known by its first word: comparing with the last one would let a slanted scan
    // chain two lines into one.
    const ligne = lignes.findLast((l) => memeLigne(l[0], mot));
    if (ligne) ligne.push(mot);
    else lignes.push([mot]);
  }
  for (const ligne of lignes) ligne.sort((a, b) => a.x - b.x);
  return lignes;
}

// The place of the word referred to by { page, mot }, or null.
export function placeDuMot(lignes, reference) {
  for (let ligne = 0; ligne < lignes.length; ligne += 1) {
    const rang = lignes[ligne].findIndex((m) => m.page === reference?.page && m.indice === reference?.mot);
    if (rang >= 0) return { ligne, rang };
  }
  return null;
}

// The word of line `ligne` nearest to abscissa x.
function auPlusPres(lignes, ligne, x) {
  let rang = 0;
  lignes[ligne].forEach((m, i) => {
    if (Math.abs(m.x - x) < Math.abs(lignes[ligne][rang].x - x)) rang = i;
  });
  return { ligne, rang };
}

// Where a key leads from `place`: the arrows go to the next or previous word in reading order
// and to the nearest word of the line below or above, Home and End to the ends of the line.
// At the document's edges the place stays; a key that moves nothing gives null.
export function placeVoisine(lignes, place, touche) {
  const { ligne, rang } = place;
  const derniere = lignes.length - 1;
  switch (touche) {
    case "ArrowRight":
      if (rang < lignes[ligne].length - 1) return { ligne, rang: rang + 1 };
      return ligne < derniere ? { ligne: ligne + 1, rang: 0 } : place;
    case "ArrowLeft":
      if (rang > 0) return { ligne, rang: rang - 1 };
      return ligne > 0 ? { ligne: ligne - 1, rang: lignes[ligne - 1].length - 1 } : place;
    case "ArrowDown":
      return ligne < derniere ? auPlusPres(lignes, ligne + 1, lignes[ligne][rang].x) : place;
    case "ArrowUp":
      return ligne > 0 ? auPlusPres(lignes, ligne - 1, lignes[ligne][rang].x) : place;
    case "Home":
      return { ligne, rang: 0 };
    case "End":
      return { ligne, rang: lignes[ligne].length - 1 };
    default:
      return null;
  }
}
