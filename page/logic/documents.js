// The sentences and orders of the documents view, kept apart from the page so that Node can test them.

import { libelleEcriture } from "./completude.js";
import { formaterTaille, genreDocument } from "./fichiers.js";
import { formaterEntier } from "./formats.js";

// Newest first by the date added; a document without a date goes last, ties keep their order.
export function trierParAjout(documents) {
  return [...documents].sort((a, b) =>
    (a.ajout ?? "") < (b.ajout ?? "") ? 1 : (a.ajout ?? "") > (b.ajout ?? "") ? -1 : 0,
  );
}

// A size read from the data may be anything: what is not a byte count is shown as nothing.
export function tailleLisible(octets) {
  return Number.isSafeInteger(octets) && octets >= 0 ? formaterTaille(octets) : "";
}

// The text of the button that adds the next slice of a long table.
export function texteSuite(reste, tranche) {
  return `Afficher les ${Math.min(tranche, reste)} suivants (${formaterEntier(reste)} restants)`;
}

// The name and type of a file read from the store: the store's own type wins unless it is the
// generic one, then the type recorded in the data.
export function nomEtType(fichier, doc) {
  const nom = fichier.nom || doc.nom || "document";
  const typeNatif = fichier.type && fichier.type !== "application/octet-stream" ? fichier.type : "";
  return { nom, type: typeNatif || doc.type || "application/octet-stream" };
}

export function phraseSansApercu(type, nom) {
  return `Ce type de document (${genreDocument(type, nom)}) ne peut pas être affiché ici : enregistrez-en une copie pour l’ouvrir avec une autre application.`;
}

// The paragraphs asking to delete `doc`, which supports `ecritures` (at most five are named).
export function texteSuppression(doc, ecritures) {
  const texte = [`«\u00A0${doc.nom}\u00A0» sera supprimé de cet ordinateur. Cette suppression est définitive.`];
  if (ecritures.length > 0) {
    texte.push(
      `Il sera retiré ${ecritures.length > 1 ? `des ${ecritures.length} écritures` : "de l’écriture"} qu’il justifie : ` +
        `${ecritures.slice(0, 5).map(libelleEcriture).join(" ; ")}${ecritures.length > 5 ? " ; …" : ""}.`,
    );
  }
  if (ecritures.some((e) => e.numero)) {
    texte.push("Une écriture validée doit garder son justificatif : ne le supprimez que s’il a été joint par erreur.");
  }
  return texte;
}
