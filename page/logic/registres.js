// The two books a micro-entreprise keeps, derived from its validated entries:
//   livreDesRecettes(entreprise, annee): the money received, in date order: "encaissement"
//     entries and sales paid at once ("vente" with a means of payment). A sale on credit (on
//     the customer account) is a receipt only when its "encaissement" comes, so that nothing
//     counts twice. The amount is what went into the bank or the cash box (class 5 debits).
//   registreDesAchats(entreprise, annee): "achat" and "depense" entries at their date, for the
//     amount of the entry with taxes included.
// Both return { lignes: [{ id, numero, date, piece, tiers, nature, montant, reglement }],
// mois: [cents × 12], trimestres: [cents × 4] (January–March, …), total, brouillons },
// `brouillons` counting the drafts of the year that would belong there once validated. Years are
// calendar years.
//
// The receipts book also gives what the social declarations ask for, monthly or quarterly: the
// receipts actually cashed, split between sales of goods, services and liberal income, and
// without VAT for a company liable to it. Each line gets `horsTaxe` and `parActivite`
// ({ marchandises, services, liberal }, summing to `horsTaxe`), and the book `declaration`:
// { mois: [parts × 12], trimestres: [parts × 4], annee: parts }, parts = { marchandises,
// services, liberal, total }. A sale paid at once gives its own products. A receipt is split
// like the sales it pays (see ventes.js for which it pays), each in proportion of the amount paid
// to the sale's total with VAT; what pays no sale the books know of is taken as it is, under the
// entry's or the company's activity, and is counted in `nonRapproche`.

import { ajouter, appliquerRapport } from "./argent.js";
import { MODES_REGLEMENT, totauxEcriture } from "./ecritures.js";
import { activiteDeLigne, affecterReglements, decrireVente, operationsCourantes } from "./ventes.js";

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
  const mois = Array(12).fill(0);
  for (const l of lignes) mois[moisDe(l.date) - 1] = ajouter(mois[moisDe(l.date) - 1], l.montant);
  const trimestres = [0, 1, 2, 3].map((t) => ajouter(ajouter(mois[3 * t], mois[3 * t + 1]), mois[3 * t + 2]));
  return { lignes, mois, trimestres, total: trimestres.reduce(ajouter, 0), brouillons };
}

function moisDe(dateIso) {
  return Number(dateIso.slice(5, 7));
}

const ACTIVITES = ["marchandises", "services", "liberal"];

function parts() {
  return { marchandises: 0, services: 0, liberal: 0, total: 0 };
}

function cumulerParts(cible, parActivite) {
  for (const a of ACTIVITES) {
    cible[a] = ajouter(cible[a], parActivite[a]);
    cible.total = ajouter(cible.total, parActivite[a]);
  }
}

// A sale's products of each kind, for `montant` of its total with VAT.
function partsDeVente(vente, montant, totalTTC) {
  const resultat = { marchandises: 0, services: 0, liberal: 0 };
  if (totalTTC <= 0) return resultat;
  for (const a of ACTIVITES) resultat[a] = appliquerRapport(vente.ht[a], montant, totalTTC);
  return resultat;
}

// { parActivite, horsTaxe, nonRapproche } of one line of the receipts book.
function ventilerRecette(ecriture, entreprise, reglements, montant) {
  const parActivite = { marchandises: 0, services: 0, liberal: 0 };
  let nonRapproche = 0;
  const reglement = reglements.get(ecriture);
  if (reglement === undefined) {
    const d = decrireVente(ecriture, entreprise);
    if (d.totalHT !== 0) Object.assign(parActivite, partsDeVente(d, montant, ajouter(d.totalHT, d.tva)));
    else nonRapproche = montant;
  } else {
    for (const { vente, montant: paye } of reglement.affectations) {
      const p = partsDeVente(decrireVente(vente.ecriture, entreprise), paye, vente.montant);
      for (const a of ACTIVITES) parActivite[a] = ajouter(parActivite[a], p[a]);
    }
    nonRapproche = reglement.reste;
  }
  if (nonRapproche !== 0) {
    const a = activiteDeLigne({ compte: "" }, ecriture, entreprise);
    parActivite[a] = ajouter(parActivite[a], nonRapproche);
  }
  const horsTaxe = ACTIVITES.reduce((t, a) => ajouter(t, parActivite[a]), 0);
  return { parActivite, horsTaxe, nonRapproche };
}

export function livreDesRecettes(entreprise, annee) {
  const livre = registre(entreprise, annee, ["encaissement", "vente"], encaisse);
  const validees = operationsCourantes(entreprise.ecritures).filter((e) => e.validation);
  const reglements = new Map(affecterReglements(validees).reglements.map((r) => [r.ecriture, r]));
  const parId = new Map(validees.map((e) => [e.id, e]));
  const declaration = { mois: Array.from({ length: 12 }, parts), trimestres: [], annee: parts() };
  let nonRapproche = 0;
  for (const l of livre.lignes) {
    const v = ventilerRecette(parId.get(l.id), entreprise, reglements, l.montant);
    l.parActivite = v.parActivite;
    l.horsTaxe = v.horsTaxe;
    nonRapproche = ajouter(nonRapproche, v.nonRapproche);
    cumulerParts(declaration.mois[moisDe(l.date) - 1], v.parActivite);
    cumulerParts(declaration.annee, v.parActivite);
  }
  for (let t = 0; t < 4; t += 1) {
    const trimestre = parts();
    for (const m of declaration.mois.slice(3 * t, 3 * t + 3)) cumulerParts(trimestre, m);
    declaration.trimestres.push(trimestre);
  }
  return { ...livre, declaration, nonRapproche, avecTVA: entreprise.tva !== "franchise" };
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
