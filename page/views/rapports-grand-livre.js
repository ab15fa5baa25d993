// The general ledger: each account's movements and running balance.

import { champ, el, remplacer } from "../core/dom.js";
import { grandLivre } from "../logic/rapports.js";
import { lignesGrandLivre } from "../logic/rapports-csv.js";
import { afficherDate } from "../logic/formats.js";
import {
  aucuneEcriture,
  cellule,
  celluleMontant,
  entetes,
  ligneDeTotal,
  LIGNES_PAR_TRANCHE,
  montant,
  solde,
  tableau,
} from "./rapports-communs.js";
import { parTranches } from "./rapports-tranches.js";

function rangsDuLivre(comptes) {
  const rangs = [];
  for (const c of comptes) {
    rangs.push({ c });
    for (const l of c.lignes) rangs.push({ c, l });
    rangs.push({ c, total: true });
  }
  return rangs;
}

export function dessinerGrandLivre(zone, { entreprise, exercice, avecBrouillons }) {
  const livre = grandLivre(entreprise, exercice, { avecBrouillons });
  if (livre.comptes.length === 0) {
    remplacer(zone, el("p", {}, aucuneEcriture(avecBrouillons)));
    return { lignes: null, preparerImpression: async () => true };
  }
  const choix = el(
    "select",
    {},
    el("option", { value: "" }, "Tous les comptes"),
    livre.comptes.map((c) => el("option", { value: c.compte }, `${c.compte} ${c.intitule}`.trim())),
  );
  const tete = entetes("Date", "Numéro", "Journal", "Pièce", "Libellé", "=Débit", "=Crédit", "=Solde");
  const pied = el("tfoot", {}, ligneDeTotal("Total général", 5, [livre.debit, livre.credit, null]));
  const table = el("table", { id: "table-grand-livre", class: "rapport-table grand-livre" }, tete, pied);
  let comptes = livre.comptes;

  const tranches = parTranches({
    table,
    taille: LIGNES_PAR_TRANCHE,
    unite: "lignes",
    dessiner: (fragment, rangs, debut, fin) => {
      let corps = null;
      for (let i = debut; i < fin; i += 1) {
        const { c, l, total } = rangs[i];
        if (!l && !total) {
          corps = el(
            "tbody",
            {},
            el(
              "tr",
              { class: "titre-compte" },
              el("th", { scope: "rowgroup", colSpan: 8 }, c.compte, c.intitule ? ` ${c.intitule}` : ""),
            ),
          );
          fragment.append(corps);
          continue;
        }
        if (corps === null) {
          corps = document.createElement("tbody");
          fragment.append(corps);
        }
        if (total) {
          corps.append(ligneDeTotal(`Total du compte ${c.compte}`, 5, [c.debit, c.credit, solde(c.solde)]));
          continue;
        }
        const tr = document.createElement("tr");
        cellule(tr, afficherDate(l.ecriture.date), "date");
        cellule(tr, String(l.ecriture.numero ?? "Brouillon"), "numero");
        cellule(tr, l.ecriture.journal ?? "");
        cellule(tr, l.ecriture.piece?.ref ?? "", "piece");
        cellule(tr, l.libelle);
        celluleMontant(tr, l.debit);
        celluleMontant(tr, l.credit);
        cellule(tr, solde(l.solde), "montant");
        corps.append(tr);
      }
    },
  });
  const redessiner = () => {
    table.replaceChildren(tete, pied);
    pied.hidden = comptes.length === 1;
    tranches.recommencer(rangsDuLivre(comptes));
  };
  choix.addEventListener("change", () => {
    comptes = choix.value === "" ? livre.comptes : livre.comptes.filter((c) => c.compte === choix.value);
    redessiner();
  });

  remplacer(
    zone,
    el("div", { class: "pas-imprime rapports-filtre" }, champ("Compte", choix)),
    tableau(table),
    tranches.zonePlus,
  );
  redessiner();
  return {
    lignes: () =>
      lignesGrandLivre(
        comptes === livre.comptes ? livre : { comptes, debit: comptes[0].debit, credit: comptes[0].credit },
      ),
    preparerImpression: (progression) => tranches.preparerImpression(progression),
  };
}
