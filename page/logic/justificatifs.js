// The documents attached to one entry, of any nature, draft or validated. Attaching or
// detaching changes only the entry's `documents` list, never its accounting content, so it is
// allowed on locked entries; a validated entry keeps at least one document once it has one, so
// that a wrong attachment is mended by attaching the right one first.

import { SaisieRefusee } from "./refus.js";

function ecritureVisee(entreprise, idEcriture) {
  const ecriture = (entreprise.ecritures ?? []).find((e) => e.id === idEcriture);
  if (!ecriture) throw new SaisieRefusee("Cette écriture n’existe plus.");
  return ecriture;
}

// The company's documents that the entry refers to, in the entry's order; an identifier the
// company no longer holds gives { id, absent: true }.
export function documentsDeLEcriture(entreprise, ecriture) {
  const parId = new Map((entreprise.documents ?? []).map((d) => [d.id, d]));
  return (ecriture.documents ?? []).map((id) => parId.get(id) ?? { id, absent: true });
}

// The company's documents not attached to the entry yet, newest first.
export function documentsAJoindre(entreprise, ecriture) {
  const joints = new Set(ecriture.documents ?? []);
  return (entreprise.documents ?? [])
    .filter((d) => !joints.has(d.id))
    .sort((a, b) => ((a.ajout ?? "") < (b.ajout ?? "") ? 1 : (a.ajout ?? "") > (b.ajout ?? "") ? -1 : 0));
}

export function joindreDocument(entreprise, idEcriture, idDocument) {
  const ecriture = ecritureVisee(entreprise, idEcriture);
  if (!(entreprise.documents ?? []).some((d) => d.id === idDocument)) {
    throw new SaisieRefusee("Ce document n’est pas dans ce dossier.");
  }
  if ((ecriture.documents ?? []).includes(idDocument)) {
    throw new SaisieRefusee("Ce document est déjà joint à cette écriture.");
  }
  ecriture.documents = [...(ecriture.documents ?? []), idDocument];
  return ecriture;
}

export function detacherDocument(entreprise, idEcriture, idDocument) {
  const ecriture = ecritureVisee(entreprise, idEcriture);
  const documents = ecriture.documents ?? [];
  if (!documents.includes(idDocument)) throw new SaisieRefusee("Ce document n’est pas joint à cette écriture.");
  const restants = documents.filter((id) => id !== idDocument);
  if (ecriture.validation && restants.length === 0) {
    throw new SaisieRefusee(
      `L’écriture n° ${ecriture.numero} est validée et doit garder un justificatif : ` +
        "joignez d’abord le bon document, puis détachez celui-ci.",
    );
  }
  if (restants.length === 0) delete ecriture.documents;
  else ecriture.documents = restants;
  return ecriture;
}
