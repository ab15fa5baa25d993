// The income statement: expenses, income and the result.

import { el, remplacer } from "../core/dom.js";
import { compteDeResultat, nomDuResultat } from "../logic/rapports.js";
import { lignesResultat } from "../logic/rapports-csv.js";
import { formaterMontant } from "../logic/formats.js";
import { cellule, celluleMontant, entetes, ligneDeTotal, tableau } from "./rapports-communs.js";

function blocResultat(titre, rubriques, total) {
  const corps = el("tbody");
  corps.append(el("tr", { class: "titre-compte" }, el("th", { scope: "rowgroup", colSpan: 3 }, titre)));
  for (const r of rubriques) {
    const rubrique = el("tr", { class: "rubrique" }, el("th", { scope: "row", colSpan: 2 }, `${r.code} — ${r.titre}`));
    celluleMontant(rubrique, r.total, true);
    corps.append(rubrique);
    for (const c of r.comptes) {
      const tr = el("tr", { class: "detail" });
      cellule(tr, c.compte, "compte");
      cellule(tr, c.intitule);
      celluleMontant(tr, c.montant, true);
      corps.append(tr);
    }
  }
  corps.append(ligneDeTotal(`Total : ${titre.charAt(0).toLowerCase()}${titre.slice(1)}`, 2, [total]));
  return corps;
}

export function dessinerResultat(zone, { entreprise, exercice, avecBrouillons }) {
  const r = compteDeResultat(entreprise, exercice, { avecBrouillons });
  if (r.sections.length === 0) {
    remplacer(zone, el("p", {}, "Aucune charge ni aucun produit (comptes de classes 6 et 7) sur cet exercice."));
    return { lignes: null, preparerImpression: async () => true };
  }
  const table = el(
    "table",
    { id: "table-resultat", class: "rapport-table resultat" },
    entetes("Compte", "Intitulé", "=Montant"),
  );
  for (const s of r.sections) {
    if (s.charges.length > 0) table.append(blocResultat(s.titreCharges, s.charges, s.totalCharges));
    if (s.produits.length > 0) table.append(blocResultat(s.titreProduits, s.produits, s.totalProduits));
    if (s.titreResultat) table.append(el("tbody", {}, ligneDeTotal(s.titreResultat, 2, [s.resultat], "resultat")));
  }
  const nom = nomDuResultat(r.resultat, entreprise.regime);
  table.append(
    el(
      "tfoot",
      {},
      ligneDeTotal("Total des charges", 2, [r.totalCharges]),
      ligneDeTotal("Total des produits", 2, [r.totalProduits]),
      ligneDeTotal(`Résultat de l’exercice : ${nom.toLowerCase()}`, 2, [r.resultat], "resultat"),
    ),
  );
  remplacer(
    zone,
    el(
      "p",
      { class: "rapports-resume" },
      `${nom} de l’exercice : `,
      el("strong", {}, formaterMontant(r.resultat)),
      ` (produits ${formaterMontant(r.totalProduits)} − charges ${formaterMontant(r.totalCharges)}).`,
    ),
    tableau(table),
  );
  return { lignes: () => lignesResultat(r, entreprise.regime), preparerImpression: async () => true };
}
