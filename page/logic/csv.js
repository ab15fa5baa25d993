// Tables as CSV text for French spreadsheets: ";" between cells, amounts with a decimal comma
// and no grouping, a byte-order mark so that the spreadsheet reads UTF-8, CR LF after every
// line. A cell holding ";", a quote or a line break is quoted, its quotes doubled.
//
// Cells: a text is written as it is; a number is an amount in cents; null or undefined is empty.

import { formaterDecimal } from "./formats.js";

const SEPARATEUR = ";";
const FIN_DE_LIGNE = "\r\n";
const MARQUE_UTF8 = "\uFEFF";
const A_PROTEGER = /[;"\r\n]/;

export function celluleCSV(valeur) {
  if (valeur === undefined || valeur === null) return "";
  const texte = typeof valeur === "number" ? formaterDecimal(valeur) : String(valeur);
  return A_PROTEGER.test(texte) ? `"${texte.replaceAll('"', '""')}"` : texte;
}

// lignes: arrays of cells; the first is usually the header.
export function ecrireCSV(lignes) {
  let texte = MARQUE_UTF8;
  for (const ligne of lignes) texte += ligne.map(celluleCSV).join(SEPARATEUR) + FIN_DE_LIGNE;
  return texte;
}

// Names the file after the report and the year it covers: "Journal-2025.csv", or
// "Balance-2024-2025.csv" for a year that straddles two calendar years.
export function nomFichierCSV(nom, exercice) {
  const debut = exercice.debut.slice(0, 4);
  const fin = exercice.cloture.slice(0, 4);
  return `${nom}-${debut === fin ? fin : `${debut}-${fin}`}.csv`;
}
