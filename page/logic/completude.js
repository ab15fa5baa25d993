// Which entries lack their supporting document and which documents support no entry, for one
// company; and the removal of a document from the data. Each function walks the entries once.

import { sommer } from "./argent.js";
import { formaterDateFrancaise } from "./dates.js";
import { SaisieRefusee } from "./refus.js";

// Purchases, sales and expenses need a document (invoice, receipt); other natures need none.
export const NATURES_AVEC_JUSTIFICATIF = Object.freeze(["achat", "vente", "depense"]);

// document id → the entries that refer to it, in the order of the entries.
export function ecrituresParDocument(entreprise) {
  const parDocument = new Map();
  for (const ecriture of entreprise.ecritures ?? []) {
    for (const id of ecriture.documents ?? []) {
      const liste = parDocument.get(id);
      if (liste === undefined) parDocument.set(id, [ecriture]);
      else if (liste[liste.length - 1] !== ecriture) liste.push(ecriture);
    }
  }
  return parDocument;
}

function parDateEtNumero(a, b) {
  if ((a.date ?? "") !== (b.date ?? "")) return (a.date ?? "") < (b.date ?? "") ? -1 : 1;
  return (a.numero ?? Infinity) - (b.numero ?? Infinity) || 0;
}

// Entries (validated or drafts) of a nature that needs a document and that refer to no document
// the company still holds, oldest first.
export function ecrituresSansDocument(entreprise) {
  const connus = new Set((entreprise.documents ?? []).map((d) => d.id));
  return (entreprise.ecritures ?? [])
    .filter((e) => NATURES_AVEC_JUSTIFICATIF.includes(e.nature) && !(e.documents ?? []).some((id) => connus.has(id)))
    .sort(parDateEtNumero);
}

// Documents that no entry refers to, in the order of the documents.
export function documentsSansEcriture(entreprise) {
  const utilises = new Set();
  for (const ecriture of entreprise.ecritures ?? []) {
    for (const id of ecriture.documents ?? []) utilises.add(id);
  }
  return (entreprise.documents ?? []).filter((d) => !utilises.has(d.id));
}

// The validated entries that a document supports: while there is one, the document must stay,
// as the support of a locked entry kept for the legal period.
export function ecrituresValideesDuDocument(entreprise, id) {
  return (entreprise.ecritures ?? []).filter((e) => e.validation && (e.documents ?? []).includes(id));
}

// Refuses, with the sentence for the user, to delete a document that a validated entry refers to.
export function verifierSuppressionDocument(entreprise, id) {
  const validees = ecrituresValideesDuDocument(entreprise, id);
  if (validees.length === 0) return;
  const noms = validees.slice(0, 3).map(libelleEcriture).join(" ; ");
  throw new SaisieRefusee(
    `Ce document justifie ${validees.length > 1 ? `${validees.length} écritures validées` : "une écriture validée"} ` +
      `(${noms}${validees.length > 3 ? " ; …" : ""}) : il doit être conservé. ` +
      "S’il a été joint par erreur, joignez d’abord le bon document à l’écriture, puis détachez celui-ci.",
  );
}

// Removes a document from the company's list and from every draft that refers to it; a draft
// left with no document loses its `documents` member. Refused, with nothing changed, while a
// validated entry refers to it. Returns the number of entries changed.
export function retirerDocument(entreprise, id) {
  verifierSuppressionDocument(entreprise, id);
  entreprise.documents = (entreprise.documents ?? []).filter((d) => d.id !== id);
  let changees = 0;
  for (const ecriture of entreprise.ecritures ?? []) {
    if (!(ecriture.documents ?? []).includes(id)) continue;
    const restants = ecriture.documents.filter((x) => x !== id);
    if (restants.length === 0) delete ecriture.documents;
    else ecriture.documents = restants;
    changees += 1;
  }
  return changees;
}

function dateLisible(iso) {
  try {
    return formaterDateFrancaise(iso);
  } catch {
    return iso ?? "";
  }
}

// "n° 12 du 31/05/2024 — Fournitures" or "brouillon du 31/05/2024 — Fournitures".
export function libelleEcriture(ecriture) {
  const etat = ecriture.numero ? `n°\u00A0${ecriture.numero}` : "brouillon";
  const date = ecriture.date ? ` du ${dateLisible(ecriture.date)}` : "";
  const texte = ecriture.libelle || ecriture.tiers || "";
  return `${etat}${date}${texte ? ` — ${texte}` : ""}`;
}

// The amount of an entry, in cents: the total of its debits (equal to its credits once balanced).
export function montantEcriture(ecriture) {
  return sommer((ecriture.lignes ?? []).map((l) => l.debit ?? 0));
}

// Documents whose file is not on this computer, in the order of the documents; `presents` is the
// set of ids whose file is there. The entries they support have a document on paper only.
export function documentsSansFichier(entreprise, presents) {
  return (entreprise.documents ?? []).filter((d) => !presents.has(d.id));
}
