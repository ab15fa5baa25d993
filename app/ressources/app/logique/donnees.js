// The page's data: one JSON document, saved whole as one text, with a version number so that a
// newer page can read what an older one saved. Each migration takes a document of version n and
// returns one of version n + 1 without touching its argument.
//
// Version 2 (current):
//   { version: 2, entreprises: [{ id, nom, siren, exercices: [{ debut, cloture }],
//     journaux: { code: title }, comptes: { number: title }, ecritures: [...] }] }
//   (the entries as the export reads them; amounts in cents)
// Version 1 kept a single company at the top level, with its amounts as decimal texts:
//   { version: 1, societe: { nom, siren }, exercices, journaux, comptes,
//     ecritures: [{ …, lignes: [{ compte, debit: "12,50", credit: "" }] }] }

import { lireMontant } from "./argent.js";

export const VERSION_DONNEES = 2;

export class DonneesRefusees extends Error {}

export function documentVide() {
  return { version: VERSION_DONNEES, entreprises: [] };
}

function centimes(texte) {
  if (texte === undefined || texte === "") return undefined;
  const valeur = lireMontant(texte);
  if (valeur === null) throw new DonneesRefusees(`Montant illisible dans les données : « ${texte} ».`);
  return valeur;
}

function ligneVersion2({ debit, credit, ...reste }) {
  const ligne = { ...reste };
  const d = centimes(debit);
  const c = centimes(credit);
  if (d !== undefined && d !== 0) ligne.debit = d;
  if (c !== undefined && c !== 0) ligne.credit = c;
  return ligne;
}

const MIGRATIONS = new Map([
  [1, (doc) => ({
    version: 2,
    entreprises: doc.societe === undefined ? [] : [{
      id: "e1",
      nom: doc.societe.nom ?? "",
      siren: doc.societe.siren ?? "",
      exercices: doc.exercices ?? [],
      journaux: doc.journaux ?? {},
      comptes: doc.comptes ?? {},
      ecritures: (doc.ecritures ?? []).map((e) => ({ ...e, lignes: (e.lignes ?? []).map(ligneVersion2) })),
    }],
  })],
]);

// Reads the saved text; nothing saved yet (null or "") gives an empty document.
export function lireDonnees(texte) {
  if (texte === null || texte === undefined || texte.trim() === "") return documentVide();
  let doc;
  try {
    doc = JSON.parse(texte);
  } catch {
    throw new DonneesRefusees("Les données enregistrées sont illisibles.");
  }
  if (doc === null || typeof doc !== "object" || Array.isArray(doc) || !Number.isInteger(doc.version) || doc.version < 1) {
    throw new DonneesRefusees("Les données enregistrées ne portent pas de numéro de version valable.");
  }
  if (doc.version > VERSION_DONNEES) {
    throw new DonneesRefusees(
      "Ces données ont été enregistrées par une version plus récente de Tessane : "
        + "mettez l’application à jour pour les ouvrir. Rien n’a été changé.",
    );
  }
  while (doc.version < VERSION_DONNEES) doc = MIGRATIONS.get(doc.version)(doc);
  return doc;
}

// The compact JSON text that the page saves.
export function ecrireDonnees(doc) {
  if (doc?.version !== VERSION_DONNEES) {
    throw new DonneesRefusees("Ces données ne sont pas au format actuel : rien n’a été enregistré.");
  }
  return JSON.stringify(doc);
}
