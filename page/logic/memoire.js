// What the page remembers of each supplier, so that the next invoice of the same supplier is
// read where the user found its values last time (invoices of one supplier share their layout):
//   entreprise.fournisseurs[cle] = { nom, compte?, iban?, positions: { champ: { page, x, y } } }
// `cle` is the supplier's name normalised (cleFournisseur); a position is the centre of the word
// the value was confirmed in, as fractions of its page's width and height, so that it holds
// whatever the resolution of the next scan.
//
// Words are those of mots.aplatir (each with its page and index); `tailles` gives, per page, the
// pixel size of the image the recogniser read ({ largeur, hauteur }).

import { ajouter, soustraire } from "./argent.js";
import { groupeDe, lireAutourDuMot, memeValeur, SORTES, texteDuGroupe } from "./saisie-facture.js";
import { reference } from "./mots.js";
import { sansAccents } from "./accents.js";

// Legal forms say nothing of who the supplier is: "Martin SARL" and "MARTIN" are one supplier.
const FORMES_SOCIALES = new Set([
  "sarl",
  "sas",
  "sasu",
  "eurl",
  "sa",
  "snc",
  "sci",
  "scop",
  "selarl",
  "ei",
  "eirl",
  "scp",
  "sca",
]);

// "Papeterie Martin S.A.R.L." → "papeterie-martin"; "" when nothing is left.
export function cleFournisseur(nom) {
  return sansAccents(nom ?? "")
    .toLowerCase()
    .replace(/&/g, " et ")
    .replace(/\b([a-z])\.(?=[a-z]\.)/g, "$1")
    .replace(/\.(?=\s|$)/g, "")
    .split(/[^a-z0-9]+/)
    .filter((mot) => mot !== "" && !FORMES_SOCIALES.has(mot))
    .join("-");
}

// Four decimals place a point within a tenth of a pixel on any page, and keep the data short.
function fraction(valeur, total) {
  return Math.round((valeur / total) * 10000) / 10000;
}

export function positionDuMot(mot, tailles) {
  const taille = tailles[mot.page];
  return { page: mot.page, x: fraction(mot.x, taille.largeur), y: fraction(mot.y, taille.hauteur) };
}

// A remembered position no farther than this from the nearest word (in fractions of the page)
// is taken as that word: beyond it, the layout has changed and the guess of the reading stands.
const PORTEE = 0.06;

export function motLePlusProche(mots, position, tailles) {
  const taille = tailles[position.page];
  if (!taille) return null;
  let meilleur = null;
  for (const mot of mots) {
    if (mot.page !== position.page) continue;
    const distance = Math.hypot(mot.x / taille.largeur - position.x, mot.y / taille.hauteur - position.y);
    if (distance <= PORTEE && (meilleur === null || distance < meilleur.distance)) meilleur = { mot, distance };
  }
  return meilleur?.mot ?? null;
}

// The value a field finds at a remembered position, with the words it came from; null when no
// word stands there or the piece of text there holds no such value.
export function lireALaPosition(champ, mots, position, tailles) {
  const mot = motLePlusProche(mots, position, tailles);
  if (mot === null) return null;
  const groupe = groupeDe(mots, mot);
  const valeur = lireAutourDuMot(SORTES[champ], mots, mot);
  return valeur === null ? null : { valeur, mots: groupe.map(reference) };
}

// The known supplier whose name the document shows: first where the user confirmed it last
// time, then anywhere on the first page. Returns { cle, fiche, mots } or null.
export function reconnaitreFournisseur(fournisseurs, mots, tailles) {
  const fiches = Object.entries(fournisseurs ?? {});
  for (const [cle, fiche] of fiches) {
    const position = fiche.positions?.fournisseur;
    const mot = position ? motLePlusProche(mots, position, tailles) : null;
    if (mot === null) continue;
    const groupe = groupeDe(mots, mot);
    if (cleFournisseur(texteDuGroupe(groupe)) === cle) return { cle, fiche, mots: groupe.map(reference) };
  }
  const connus = new Map(fiches);
  for (const mot of mots.filter((m) => m.page === 0)) {
    const groupe = groupeDe(mots, mot);
    for (const [texte, lesMots] of [
      [mot.t, [mot]],
      [texteDuGroupe(groupe), groupe],
    ]) {
      const cle = cleFournisseur(texte);
      if (connus.has(cle)) return { cle, fiche: connus.get(cle), mots: lesMots.map(reference) };
    }
  }
  return null;
}

// A total computed from the two others is computed again once memory has changed one of them.
function recalculer(lu) {
  const { ht, tva, ttc } = lu;
  const calcule = (valeur) => ({ valeur, mots: [], calcule: true });
  if (ttc?.calcule && ht && tva) return { ...lu, ttc: calcule(ajouter(ht.valeur, tva.valeur)) };
  if (tva?.calcule && ht && ttc) return { ...lu, tva: calcule(soustraire(ttc.valeur, ht.valeur)) };
  if (ht?.calcule && tva && ttc) return { ...lu, ht: calcule(soustraire(ttc.valeur, tva.valeur)) };
  return lu;
}

// The reading of the invoice (extraction.extraireFacture) with what memory knows of its
// supplier put first: the value at each remembered position replaces the guess (marked
// `memoire`), and the remembered name heads the supplier candidates. `reconnu` is the answer of
// reconnaitreFournisseur. Nothing is changed in its arguments.
export function appliquerMemoire(lu, reconnu, mots, tailles) {
  if (reconnu === null) return lu;
  const { cle, fiche } = reconnu;
  let resultat = {
    ...lu,
    fournisseur: [
      { valeur: fiche.nom, mots: reconnu.mots, memoire: true },
      ...(lu.fournisseur ?? []).filter((c) => cleFournisseur(c.valeur) !== cle),
    ],
  };
  for (const [champ, position] of Object.entries(fiche.positions ?? {})) {
    if (champ === "fournisseur" || !(champ in SORTES)) continue;
    const trouve = lireALaPosition(champ, mots, position, tailles);
    if (trouve !== null) resultat = { ...resultat, [champ]: { ...trouve, memoire: true } };
  }
  return recalculer(resultat);
}

// Where the user confirmed each value. `valeurs` holds the final value of each remembered field
// (as lireValeur gives it), `ancres` the word each came from (a { page, mot } reference), if
// any. A value is placed at its word when that word's piece of text still reads it, else at the
// one piece of text in the document that reads it; a value found nowhere, or in several places,
// has no position.
export function positionsConfirmees(valeurs, ancres, mots, tailles) {
  const positions = {};
  for (const [champ, valeur] of Object.entries(valeurs)) {
    const sorte = SORTES[champ];
    if (sorte === undefined || valeur === null || valeur === undefined || valeur === "") continue;
    const lit = (mot) => memeValeur(sorte, lireAutourDuMot(sorte, mots, mot), valeur);
    const ancre = ancres[champ];
    const motAncre = ancre ? mots.find((m) => m.page === ancre.page && m.indice === ancre.mot) : undefined;
    let retenu = motAncre && lit(motAncre) ? motAncre : null;
    if (retenu === null) {
      const groupes = new Map();
      for (const mot of mots) {
        if (!lit(mot)) continue;
        const premier = groupeDe(mots, mot)[0];
        if (!groupes.has(premier)) groupes.set(premier, mot);
      }
      if (groupes.size === 1) retenu = [...groupes.values()][0];
    }
    if (retenu !== null) positions[champ] = positionDuMot(retenu, tailles);
  }
  return positions;
}

// The suppliers' memory with this supplier's record brought up to date: its name as last
// written, the positions just confirmed over the older ones, the expense account chosen and the
// bank account read (an empty one keeps the older). Returns a new map; a name that normalises
// to nothing is not remembered.
export function retenir(fournisseurs, nom, { positions = {}, compte, iban } = {}) {
  const cle = cleFournisseur(nom);
  if (cle === "") return fournisseurs ?? {};
  const ancienne = fournisseurs?.[cle] ?? {};
  const fiche = { nom: String(nom).trim(), positions: { ...(ancienne.positions ?? {}), ...positions } };
  const compteRetenu = compte || ancienne.compte;
  if (compteRetenu) fiche.compte = compteRetenu;
  const ibanRetenu = iban || ancienne.iban;
  if (ibanRetenu) fiche.iban = ibanRetenu;
  return { ...(fournisseurs ?? {}), [cle]: fiche };
}
