// Parts shared by the report tables (one module a report). Each report's function draws it into a
// zone and returns what the view's buttons need: `lignes()` gives the rows for the CSV file
// (`lignes` is null when there is no table) and `preparerImpression(progression)` makes sure that
// printing shows the whole report, resolving to false when the report was drawn again meanwhile.

import { el } from "../core/dom.js";
import { formaterMontant } from "../logic/formats.js";

// Entries, or ledger rows, drawn at a time: enough to fill a few screens while keeping each
// redraw of the journal's filter, whose cost is mostly the layout of the rows drawn, far below a
// tenth of a second with 10,000 entries.
export const ENTREES_PAR_TRANCHE = 30;
export const LIGNES_PAR_TRANCHE = 200;

export function montant(centimes) {
  return formaterMontant(centimes, { avecSymbole: false });
}

// Plain DOM calls: these run for every row of long tables.
export function cellule(tr, texte, classe) {
  const td = document.createElement("td");
  if (classe) td.className = classe;
  td.textContent = texte;
  tr.append(td);
  return td;
}

export function celluleMontant(tr, centimes, toujours = false) {
  return cellule(tr, centimes || toujours ? montant(centimes) : "", "montant");
}

// A title that starts with "=" heads a column of amounts, aligned to the right.
export function entetes(...titres) {
  return el(
    "thead",
    {},
    el(
      "tr",
      {},
      titres.map((t) =>
        t.startsWith("=") ? el("th", { scope: "col", class: "montant" }, t.slice(1)) : el("th", { scope: "col" }, t),
      ),
    ),
  );
}

export function ligneDeTotal(titre, colonnesAvant, montants, classe = "total") {
  const tr = el("tr", { class: classe }, el("th", { scope: "row", colSpan: colonnesAvant }, titre));
  for (const m of montants) {
    if (m === null) cellule(tr, "");
    else if (typeof m === "string") cellule(tr, m, "montant");
    else celluleMontant(tr, m, true);
  }
  return tr;
}

// "1 234,56 D" for a debit balance, "C" for a credit one.
export function solde(centimes) {
  if (centimes === 0) return montant(0);
  return `${montant(Math.abs(centimes))}\u00A0${centimes > 0 ? "D" : "C"}`;
}

export function aucuneEcriture(avecBrouillons) {
  return avecBrouillons ? "Aucune écriture sur cet exercice." : "Aucune écriture validée sur cet exercice.";
}

export function tableau(table) {
  return el("div", { class: "tableau" }, table);
}

// Fixed widths: the table is laid out from its first row, which keeps each redraw of the filter
// cheap however long the labels are.
export function colonnes(...largeurs) {
  return el(
    "colgroup",
    {},
    largeurs.map((l) => el("col", { class: `col-${l}` })),
  );
}
