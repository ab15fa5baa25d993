// Finding entries by what the user types, the same way in the entry list and in the journal.
//
// An entry is found when each word typed is in its search text, or in the title of one of its
// accounts. The text holds its number ("brouillon" for a draft), its date as stored and as
// written in French, its journal, nature, document reference, label and third party, and for each
// line the account, the line's label and its amount as "1234,56", plus the entry's total when it
// has several debit lines. Texts are lower case, without accents, with every kind of space as a
// plain one. The titles are looked up at search time: the chart changes in place, the entries
// do not (an entry changed is a new object), so only the entries' texts are kept.

import { sansAccents } from "./accents.js";
import { NATURES, totauxEcriture } from "./ecritures.js";
import { formaterDecimal } from "./formats.js";

// Each non-ASCII character met, simplified once: a few dozen kinds in French texts.
const SIMPLIFIES = new Map();

function simplifier(caractere) {
  let simple = SIMPLIFIES.get(caractere);
  if (simple === undefined) {
    simple = /[\u00A0\u202F\u2009]/.test(caractere) ? " " : sansAccents(caractere);
    SIMPLIFIES.set(caractere, simple);
  }
  return simple;
}

// Lower case, without accents, every kind of space as a plain one.
export function normaliserRecherche(texte) {
  // eslint-disable-next-line no-control-regex
  return String(texte)
    .toLowerCase()
    .replace(/[^\x00-\x7F]/g, simplifier);
}

function montantRecherche(centimes) {
  if (!centimes) return "";
  if (centimes > 99 && Number.isSafeInteger(centimes)) {
    const chiffres = String(centimes);
    return `${chiffres.slice(0, -2)},${chiffres.slice(-2)}`;
  }
  return formaterDecimal(centimes);
}

function dateRecherche(date) {
  const t = String(date ?? "");
  return /^\d{4}-\d{2}-\d{2}$/.test(t) ? `${t} ${t.slice(8, 10)}/${t.slice(5, 7)}/${t.slice(0, 4)}` : t;
}

// No word typed can hold it: a word is never found across two parts of an entry.
const ENTRE_PARTIES = "\u0001";

const textes = new WeakMap();

export function texteRecherche(ecriture) {
  let texte = textes.get(ecriture);
  if (texte !== undefined) return texte;
  const e = ecriture;
  const parties = [
    e.numero ?? "",
    e.ancienNumero ?? "",
    e.validation ? "" : "brouillon",
    dateRecherche(e.date),
    e.journal ?? "",
    NATURES[e.nature] ?? "",
    e.piece?.ref ?? "",
    e.libelle ?? "",
    e.tiers ?? "",
  ];
  let debits = 0;
  for (const l of e.lignes ?? []) {
    parties.push(l.compte ?? "", l.libelle ?? "", montantRecherche(l.debit), montantRecherche(l.credit));
    if (l.debit) debits += 1;
  }
  if (debits > 1) parties.push(montantRecherche(totauxEcriture(e).debit));
  texte = normaliserRecherche(parties.join(ENTRE_PARTIES));
  textes.set(ecriture, texte);
  return texte;
}

// The words of a search, each of which must be found. An amount may be typed grouped or with a
// decimal point: "1 234,56" and "1234.56" are both read as "1234,56".
export function termesRecherche(requete) {
  return normaliserRecherche(requete)
    .replace(/(\d) (?=\d{3}(?!\d))/g, "$1")
    .split(/\s+/)
    .filter(Boolean)
    .map((terme) => (/^\d+\.\d{1,2}$/.test(terme) ? terme.replace(".", ",") : terme));
}

// The titles of a chart as searched; a title renamed is a new key.
const titres = new Map();

function titreRecherche(titre) {
  let simple = titres.get(titre);
  if (simple === undefined) {
    simple = normaliserRecherche(titre);
    titres.set(titre, simple);
  }
  return simple;
}

// { termes, comptes }: the words typed and, for each, the set of accounts whose title holds it
// (null when none does); no word when nothing was typed. `intitules` is the chart { numero: titre }.
export function preparerRecherche(requete, intitules = {}) {
  const termes = termesRecherche(requete);
  const comptes = termes.map((terme) => {
    const nommes = new Set();
    for (const numero in intitules) {
      if (titreRecherche(String(intitules[numero])).includes(terme)) nommes.add(numero);
    }
    return nommes.size > 0 ? nommes : null;
  });
  return { termes, comptes };
}

function aUnCompte(ecriture, comptes) {
  const lignes = ecriture.lignes ?? [];
  for (let i = 0; i < lignes.length; i += 1) if (comptes.has(lignes[i].compte)) return true;
  return false;
}

// Whether an entry is found by a prepared search; `texte` is its search text when already at
// hand. Runs for every entry at each key typed: no allocation here.
export function correspond(recherche, ecriture, texte = texteRecherche(ecriture)) {
  const { termes, comptes } = recherche;
  for (let i = 0; i < termes.length; i += 1) {
    if (!texte.includes(termes[i]) && (comptes[i] === null || !aUnCompte(ecriture, comptes[i]))) return false;
  }
  return true;
}

// The entries found by what was typed, in their order; all of them when nothing was typed.
export function filtrerEcritures(ecritures, requete, intitules = {}) {
  const recherche = preparerRecherche(requete, intitules);
  if (recherche.termes.length === 0) return ecritures;
  return ecritures.filter((e) => correspond(recherche, e));
}
