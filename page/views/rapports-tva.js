// The VAT summary: collected and deductible VAT by period and rate.

import { el, remplacer } from "../core/dom.js";
import { MENTION_FRANCHISE, syntheseTVA } from "../logic/rapports.js";
import { lignesTVA } from "../logic/rapports-csv.js";
import { celluleMontant, entetes, tableau } from "./rapports-communs.js";

export function dessinerTVA(zone, { entreprise, exercice, avecBrouillons }) {
  const s = syntheseTVA(entreprise, exercice, { avecBrouillons });
  if (s.franchise) {
    remplacer(
      zone,
      el(
        "p",
        { class: "info" },
        "L’entreprise bénéficie de la franchise en base de TVA : elle ne facture pas de TVA et ne déduit pas celle " +
          `de ses achats. Ses factures portent la mention « ${MENTION_FRANCHISE} ».`,
      ),
    );
    return { lignes: null, preparerImpression: async () => true };
  }
  const corps = document.createElement("tbody");
  const ligne = (tr, p) => {
    celluleMontant(tr, p.collectee, true);
    celluleMontant(tr, p.deductible, true);
    celluleMontant(tr, p.solde > 0 ? p.solde : 0);
    celluleMontant(tr, p.solde < 0 ? -p.solde : 0);
    return tr;
  };
  for (const p of s.periodes) {
    const tr = el("tr", {}, el("th", { scope: "row" }, p.titre));
    corps.append(ligne(tr, p));
  }
  const total = ligne(el("tr", { class: "total" }, el("th", { scope: "row" }, "Total de l’exercice")), s.totaux);
  remplacer(
    zone,
    el(
      "p",
      {},
      s.par === "mois"
        ? "Par mois, comme les déclarations mensuelles du régime réel normal."
        : "Par trimestre (régime réel simplifié).",
    ),
    tableau(
      el(
        "table",
        { id: "table-tva", class: "rapport-table" },
        entetes("Période", "=TVA collectée", "=TVA déductible", "=TVA due", "=Crédit de TVA"),
        corps,
        el("tfoot", {}, total),
      ),
    ),
    el(
      "p",
      { class: "rapports-note" },
      "TVA collectée : comptes 4457 ; TVA déductible : comptes 4456. Les écritures qui " +
        "liquident une déclaration (comptes 4455, 44567 ou 44583) ne sont pas reprises.",
    ),
  );
  return { lignes: () => lignesTVA(s), preparerImpression: async () => true };
}
