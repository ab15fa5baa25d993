// The accounting reports of one company over one financial year: the journal, the general
// ledger, the trial balance, the income statement and the VAT summary. Entries and companies
// have the shapes described in donnees.js; amounts are cents and every sum goes through argent.js,
// so an amount that is not a safe integer stops the report instead of giving a wrong total.
//
// The journal lists every entry of the year, drafts included and marked as such; the other
// reports count validated entries only unless asked to include the drafts.

import { ajouter, soustraire } from "./argent.js";

export const RAPPORTS = Object.freeze([
  { id: "journal", titre: "Journal", fichier: "Journal" },
  { id: "grand-livre", titre: "Grand livre", fichier: "Grand-livre" },
  { id: "balance", titre: "Balance", fichier: "Balance" },
  { id: "resultat", titre: "Compte de résultat", fichier: "Compte-de-resultat" },
  { id: "tva", titre: "TVA", fichier: "TVA" },
  { id: "fec", titre: "FEC" },
]);

const DATE_ISO = /^\d{4}-\d{2}-\d{2}$/;

// The years offered, latest first: the company's own, or, when it has none yet, the calendar
// years in which it has entries.
export function exercicesProposes(entreprise) {
  const definis = (entreprise.exercices ?? [])
    .filter((x) => DATE_ISO.test(x?.debut) && DATE_ISO.test(x?.cloture) && x.debut <= x.cloture)
    .sort((a, b) => (a.debut < b.debut ? 1 : a.debut > b.debut ? -1 : 0));
  if (definis.length > 0) return { exercices: definis, calendaires: false };
  const annees = new Set();
  for (const e of entreprise.ecritures ?? []) if (DATE_ISO.test(e.date)) annees.add(e.date.slice(0, 4));
  const exercices = [...annees]
    .sort()
    .reverse()
    .map((a) => ({ debut: `${a}-01-01`, cloture: `${a}-12-31` }));
  return { exercices, calendaires: true };
}

// The year that contains today when it has entries, else the latest year that has some (early in
// a year, the work is still on the previous one), else the year of today, else the latest one;
// null when there is none.
export function exerciceParDefaut(exercices, aujourdhui, ecritures = []) {
  const enCours = (x) => x.debut <= aujourdhui && aujourdhui <= x.cloture;
  const garnis = exercices.filter((x) => ecritures.some((e) => dansLExercice(e, x)));
  return garnis.find(enCours) ?? garnis[0] ?? exercices.find(enCours) ?? exercices[0] ?? null;
}

function estBrouillon(ecriture) {
  return !ecriture.validation;
}

function dansLExercice(ecriture, exercice) {
  return ecriture.date >= exercice.debut && ecriture.date <= exercice.cloture;
}

export function brouillonsDeLExercice(entreprise, exercice) {
  let nombre = 0;
  for (const e of entreprise.ecritures) if (dansLExercice(e, exercice) && estBrouillon(e)) nombre += 1;
  return nombre;
}

// Digit runs are padded so that a plain text comparison puts "AC-10" after "AC-9"; entries without
// a number (drafts) come after the numbered ones of their day.
function cleNumero(numero) {
  if (numero === undefined || numero === null || numero === "") return "\uFFFF";
  const texte = String(numero);
  return /^\d+$/.test(texte)
    ? texte.padStart(15, "0")
    : texte.replace(/\d+/g, (chiffres) => chiffres.padStart(15, "0"));
}

// By date, then number, keeping the given order among equals.
function trier(ecritures) {
  const cles = ecritures.map((e) => `${e.date}\u0000${cleNumero(e.numero)}`);
  const ordre = [...cles.keys()];
  ordre.sort((a, b) => (cles[a] < cles[b] ? -1 : cles[a] > cles[b] ? 1 : a - b));
  return ordre.map((i) => ecritures[i]);
}

function retenues(entreprise, exercice, avecBrouillons) {
  return entreprise.ecritures.filter((e) => dansLExercice(e, exercice) && (avecBrouillons || !estBrouillon(e)));
}

function comparerComptes(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// ——— Journal ———

// { entrees: [{ ecriture, brouillon, debit, credit }], debit, credit }: the lines are read from the
// entries themselves when drawn, so that opening a journal of many entries copies none of them.
export function journal(entreprise, exercice) {
  const entrees = trier(retenues(entreprise, exercice, true)).map((ecriture) => {
    let debit = 0;
    let credit = 0;
    for (const l of ecriture.lignes ?? []) {
      if (l.debit !== undefined) debit = ajouter(debit, l.debit);
      if (l.credit !== undefined) credit = ajouter(credit, l.credit);
    }
    return { ecriture, brouillon: estBrouillon(ecriture), debit, credit };
  });
  return { entrees, ...totaliser(entrees) };
}

export function totaliser(entrees) {
  let debit = 0;
  let credit = 0;
  for (const x of entrees) {
    debit = ajouter(debit, x.debit);
    credit = ajouter(credit, x.credit);
  }
  return { debit, credit };
}

// ——— General ledger and trial balance ———

// { comptes: [{ compte, intitule, lignes: [{ ecriture, libelle, debit, credit, solde }], debit, credit, solde }],
//   debit, credit }   solde = debit − credit, running within each account.
export function grandLivre(entreprise, exercice, { avecBrouillons = false } = {}) {
  const parCompte = new Map();
  for (const ecriture of trier(retenues(entreprise, exercice, avecBrouillons))) {
    for (const l of ecriture.lignes ?? []) {
      if (!parCompte.has(l.compte)) parCompte.set(l.compte, []);
      parCompte.get(l.compte).push({ ecriture, ligne: l });
    }
  }
  const intitules = entreprise.comptes ?? {};
  let debitTotal = 0;
  let creditTotal = 0;
  const comptes = [...parCompte.keys()].sort(comparerComptes).map((compte) => {
    let debit = 0;
    let credit = 0;
    let solde = 0;
    const lignes = parCompte.get(compte).map(({ ecriture, ligne }) => {
      debit = ajouter(debit, ligne.debit ?? 0);
      credit = ajouter(credit, ligne.credit ?? 0);
      solde = soustraire(ajouter(solde, ligne.debit ?? 0), ligne.credit ?? 0);
      return {
        ecriture,
        libelle: ligne.libelle ?? ecriture.libelle ?? "",
        debit: ligne.debit ?? 0,
        credit: ligne.credit ?? 0,
        solde,
      };
    });
    debitTotal = ajouter(debitTotal, debit);
    creditTotal = ajouter(creditTotal, credit);
    return { compte, intitule: intitules[compte] ?? "", lignes, debit, credit, solde };
  });
  return { comptes, debit: debitTotal, credit: creditTotal };
}

function totauxParCompte(ecritures) {
  const totaux = new Map();
  for (const ecriture of ecritures) {
    for (const l of ecriture.lignes ?? []) {
      const t = totaux.get(l.compte) ?? { debit: 0, credit: 0 };
      t.debit = ajouter(t.debit, l.debit ?? 0);
      t.credit = ajouter(t.credit, l.credit ?? 0);
      totaux.set(l.compte, t);
    }
  }
  return totaux;
}

// A balance split into its debit and credit side, one of them zero.
export function soldes(debit, credit) {
  const solde = soustraire(debit, credit);
  return { soldeDebiteur: solde > 0 ? solde : 0, soldeCrediteur: solde < 0 ? -solde : 0 };
}

// { comptes: [{ compte, intitule, debit, credit, soldeDebiteur, soldeCrediteur }], totaux: {same four} }
export function balance(entreprise, exercice, { avecBrouillons = false } = {}) {
  const intitules = entreprise.comptes ?? {};
  const totaux = { debit: 0, credit: 0, soldeDebiteur: 0, soldeCrediteur: 0 };
  const parCompte = totauxParCompte(retenues(entreprise, exercice, avecBrouillons));
  const comptes = [...parCompte.keys()].sort(comparerComptes).map((compte) => {
    const { debit, credit } = parCompte.get(compte);
    const ligne = { compte, intitule: intitules[compte] ?? "", debit, credit, ...soldes(debit, credit) };
    for (const cle of Object.keys(totaux)) totaux[cle] = ajouter(totaux[cle], ligne[cle]);
    return ligne;
  });
  return { comptes, totaux };
}

// ——— Income statement ———

const SECTIONS_RESULTAT = Object.freeze([
  {
    id: "exploitation",
    titreCharges: "Charges d’exploitation",
    titreProduits: "Produits d’exploitation",
    titreResultat: "Résultat d’exploitation",
  },
  {
    id: "financier",
    titreCharges: "Charges financières",
    titreProduits: "Produits financiers",
    titreResultat: "Résultat financier",
  },
  {
    id: "exceptionnel",
    titreCharges: "Charges exceptionnelles",
    titreProduits: "Produits exceptionnels",
    titreResultat: "Résultat exceptionnel",
  },
  {
    id: "impots",
    titreCharges: "Participation des salariés et impôts sur les bénéfices",
    titreProduits: "",
    titreResultat: "",
  },
]);

const DOTATIONS = "Dotations aux amortissements, dépréciations et provisions";
const REPRISES = "Reprises sur amortissements, dépréciations et provisions";

// The headings of the chart of accounts for classes 6 and 7; the longest matching prefix wins,
// so the three-digit rows put allowances and write-backs in their section.
const RUBRIQUES = [
  ["60", "Achats", "exploitation"],
  ["61", "Services extérieurs", "exploitation"],
  ["62", "Autres services extérieurs", "exploitation"],
  ["63", "Impôts, taxes et versements assimilés", "exploitation"],
  ["64", "Charges de personnel", "exploitation"],
  ["65", "Autres charges de gestion courante", "exploitation"],
  ["66", "Charges financières", "financier"],
  ["67", "Charges exceptionnelles", "exceptionnel"],
  ["68", DOTATIONS, "exploitation"],
  ["686", `${DOTATIONS} (financières)`, "financier"],
  ["687", `${DOTATIONS} (exceptionnelles)`, "exceptionnel"],
  ["69", "Participation des salariés, impôts sur les bénéfices et assimilés", "impots"],
  ["70", "Ventes de produits fabriqués, prestations de services, marchandises", "exploitation"],
  ["71", "Production stockée (ou déstockage)", "exploitation"],
  ["72", "Production immobilisée", "exploitation"],
  ["73", "Produits nets partiels sur opérations à long terme", "exploitation"],
  ["74", "Subventions d’exploitation", "exploitation"],
  ["75", "Autres produits de gestion courante", "exploitation"],
  ["76", "Produits financiers", "financier"],
  ["77", "Produits exceptionnels", "exceptionnel"],
  ["78", REPRISES, "exploitation"],
  ["786", `${REPRISES} (financières)`, "financier"],
  ["787", `${REPRISES} (exceptionnelles)`, "exceptionnel"],
  ["79", "Transferts de charges", "exploitation"],
  ["796", "Transferts de charges financières", "financier"],
  ["797", "Transferts de charges exceptionnelles", "exceptionnel"],
].map(([code, titre, section]) => ({ code, titre, section }));

function rubriqueDe(compte) {
  return (
    RUBRIQUES.find((r) => compte.startsWith(r.code) && r.code.length === 3) ??
    RUBRIQUES.find((r) => compte.startsWith(r.code))
  );
}

// Charges are debit − credit, products credit − debit, result = products − charges.
// { sections: [{ id, titreCharges, titreProduits, titreResultat, charges: [rubrique], produits: [rubrique],
//                totalCharges, totalProduits, resultat }],
//   totalCharges, totalProduits, resultat }   rubrique = { code, titre, comptes: [{ compte, intitule, montant }], total }
// Only sections and headings that have accounts appear.
export function compteDeResultat(entreprise, exercice, { avecBrouillons = false } = {}) {
  const intitules = entreprise.comptes ?? {};
  const parRubrique = new Map();
  // The closing entry empties classes 6 and 7 into the result: the statement shows the year before it.
  const parCompte = totauxParCompte(
    retenues(entreprise, exercice, avecBrouillons).filter((e) => e.nature !== "cloture"),
  );
  for (const compte of [...parCompte.keys()].sort(comparerComptes)) {
    if (!/^[67]/.test(compte)) continue;
    const { debit, credit } = parCompte.get(compte);
    const montant = compte.startsWith("6") ? soustraire(debit, credit) : soustraire(credit, debit);
    const modele = rubriqueDe(compte);
    if (!parRubrique.has(modele))
      parRubrique.set(modele, { code: modele.code, titre: modele.titre, comptes: [], total: 0 });
    const rubrique = parRubrique.get(modele);
    rubrique.comptes.push({ compte, intitule: intitules[compte] ?? "", montant });
    rubrique.total = ajouter(rubrique.total, montant);
  }
  const somme = (rubriques) => rubriques.reduce((t, r) => ajouter(t, r.total), 0);
  const sections = [];
  for (const s of SECTIONS_RESULTAT) {
    const rubriques = RUBRIQUES.filter((r) => r.section === s.id && parRubrique.has(r))
      .sort((a, b) => comparerComptes(a.code, b.code))
      .map((r) => parRubrique.get(r));
    if (rubriques.length === 0) continue;
    const charges = rubriques.filter((r) => r.code.startsWith("6"));
    const produits = rubriques.filter((r) => r.code.startsWith("7"));
    const totalCharges = somme(charges);
    const totalProduits = somme(produits);
    sections.push({
      ...s,
      charges,
      produits,
      totalCharges,
      totalProduits,
      resultat: soustraire(totalProduits, totalCharges),
    });
  }
  const totalCharges = sections.reduce((t, s) => ajouter(t, s.totalCharges), 0);
  const totalProduits = sections.reduce((t, s) => ajouter(t, s.totalProduits), 0);
  return { sections, totalCharges, totalProduits, resultat: soustraire(totalProduits, totalCharges) };
}

// An association speaks of surplus and deficit, a business of profit and loss.
export function nomDuResultat(resultat, regime) {
  if (regime === "association") return resultat < 0 ? "Déficit" : "Excédent";
  return resultat < 0 ? "Perte" : "Bénéfice";
}

// ——— VAT summary ———

export { MENTION_FRANCHISE, periodesDe, syntheseTVA } from "./rapport-tva.js";
