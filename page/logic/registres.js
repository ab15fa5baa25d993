// The two books a micro-entreprise keeps, derived from its validated entries:
//   livreDesRecettes(entreprise, annee): the money received, in date order: "encaissement"
//     entries and sales paid at once ("vente" with a means of payment). A sale on credit (on
//     the customer account) is a receipt only when its "encaissement" comes, so that nothing
//     counts twice. The amount is what went into the bank or the cash box (class 5 debits).
//   registreDesAchats(entreprise, annee): "achat" and "depense" entries at their date, for the
//     amount of the entry with taxes included.
// Both return { lignes: [{ id, numero, date, piece, tiers, nature, montant, reglement }],
// trimestres: [cents × 4] (January–March, …), total, brouillons }, `brouillons` counting the
// drafts of the year that would belong there once validated. Years are calendar years.

import { ajouter } from "./argent.js";
import { MODES_REGLEMENT, totauxEcriture } from "./ecritures.js";

const TRESORERIE = "5";

export function trimestreDe(dateIso) {
  return Math.floor((Number(dateIso.slice(5, 7)) - 1) / 3) + 1;
}

function encaisse(ecriture) {
  let montant = 0;
  for (const l of ecriture.lignes) {
    if (l.debit && l.compte.startsWith(TRESORERIE)) montant = ajouter(montant, l.debit);
  }
  return montant;
}

function comparer(a, b) {
  if (a.date !== b.date) return a.date < b.date ? -1 : 1;
  return a.numero < b.numero ? -1 : a.numero > b.numero ? 1 : 0;
}

function registre(entreprise, annee, natures, montantDe) {
  const prefixe = `${annee}-`;
  const lignes = [];
  let brouillons = 0;
  for (const e of entreprise.ecritures) {
    if (!natures.includes(e.nature) || !e.date?.startsWith(prefixe)) continue;
    const montant = montantDe(e);
    if (montant === 0) continue;
    if (!e.validation) {
      brouillons += 1;
      continue;
    }
    lignes.push({
      id: e.id,
      numero: e.numero,
      date: e.date,
      piece: e.piece?.ref ?? "",
      tiers: e.tiers ?? "",
      nature: e.libelle ?? "",
      montant,
      reglement: MODES_REGLEMENT[e.reglement] ?? "",
    });
  }
  lignes.sort(comparer);
  const trimestres = [0, 0, 0, 0];
  for (const l of lignes) trimestres[trimestreDe(l.date) - 1] = ajouter(trimestres[trimestreDe(l.date) - 1], l.montant);
  return { lignes, trimestres, total: trimestres.reduce(ajouter, 0), brouillons };
}

export function livreDesRecettes(entreprise, annee) {
  return registre(entreprise, annee, ["encaissement", "vente"], encaisse);
}

export function registreDesAchats(entreprise, annee) {
  return registre(entreprise, annee, ["achat", "depense"], (e) => totauxEcriture(e).debit);
}

// The years that have entries for the books, most recent first, always with the current one.
export function anneesDesRegistres(entreprise, anneeCourante) {
  const annees = new Set([String(anneeCourante)]);
  for (const e of entreprise.ecritures) {
    if (["encaissement", "vente", "achat", "depense"].includes(e.nature) && /^\d{4}-/.test(e.date ?? "")) {
      annees.add(e.date.slice(0, 4));
    }
  }
  return [...annees].sort().reverse();
}
