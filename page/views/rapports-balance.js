// The trial balance: each account's totals and balance.

import { el, remplacer } from "../core/dom.js";
import { balance } from "../logic/rapports.js";
import { lignesBalance } from "../logic/rapports-csv.js";
import { aucuneEcriture, cellule, celluleMontant, entetes, ligneDeTotal, tableau } from "./rapports-communs.js";

export function dessinerBalance(zone, { entreprise, exercice, avecBrouillons }) {
  const b = balance(entreprise, exercice, { avecBrouillons });
  if (b.comptes.length === 0) {
    remplacer(zone, el("p", {}, aucuneEcriture(avecBrouillons)));
    return { lignes: null, preparerImpression: async () => true };
  }
  const corps = document.createElement("tbody");
  for (const c of b.comptes) {
    const tr = document.createElement("tr");
    cellule(tr, c.compte, "compte");
    cellule(tr, c.intitule);
    celluleMontant(tr, c.debit, true);
    celluleMontant(tr, c.credit, true);
    celluleMontant(tr, c.soldeDebiteur);
    celluleMontant(tr, c.soldeCrediteur);
    corps.append(tr);
  }
  const t = b.totaux;
  remplacer(
    zone,
    t.debit !== t.credit
      ? el(
          "p",
          { class: "erreur" },
          "Les totaux du débit et du crédit diffèrent : une écriture au moins n’est pas équilibrée.",
        )
      : null,
    tableau(
      el(
        "table",
        { id: "table-balance", class: "rapport-table" },
        entetes("Compte", "Intitulé", "=Débit", "=Crédit", "=Solde débiteur", "=Solde créditeur"),
        corps,
        el("tfoot", {}, ligneDeTotal("Total", 2, [t.debit, t.credit, t.soldeDebiteur, t.soldeCrediteur])),
      ),
    ),
  );
  return { lignes: () => lignesBalance(b), preparerImpression: async () => true };
}
