// The sentences of the backups view, kept apart from the page so that Node can test them.

import { formaterHeure } from "./formats.js";

// ' «Folder»' after `avant` when the folder's name is known, nothing otherwise.
function dossierNomme(nomDossier, avant = "") {
  return nomDossier ? `${avant} «\u00A0${nomDossier}\u00A0»` : "";
}

export function texteBoutonChoisir(choisi) {
  return choisi ? "Choisir un autre dossier…" : "Choisir le dossier…";
}

// The lines about the automatic backup, each { classe, texte }: under way, done, failed.
export function motsSauvegardeAuto({ enCours, erreur, reussite }) {
  const mots = [];
  if (enCours) mots.push({ classe: null, texte: "Sauvegarde automatique en cours…" });
  if (!enCours && reussite && !erreur) {
    mots.push({
      classe: "succes",
      texte: `Sauvegarde automatique faite à ${formaterHeure(reussite.moment)} : ${reussite.nom}.`,
    });
  }
  if (erreur) {
    mots.push({
      classe: "erreur",
      texte: `La dernière sauvegarde automatique a échoué (à ${formaterHeure(erreur.moment)}) : ${erreur.message}`,
    });
  }
  return mots;
}

export function phraseEnregistree(nom, nomDossier) {
  return `Sauvegarde enregistrée${dossierNomme(nomDossier, " dans")} : ${nom}.`;
}

export function phraseGardees(nombre) {
  return nombre === 1
    ? "Seule la dernière sauvegarde automatique sera gardée."
    : `Les ${nombre} dernières sauvegardes automatiques seront gardées.`;
}

// The small line under a backup's title: where it is and its file name.
export function precisionSauvegarde(d) {
  return [d.emplacement, d.nom].filter(Boolean).join(" · ");
}

export function texteRestauration(d, resume) {
  return [
    `«\u00A0${d.libelle}\u00A0» contient ${resume}.`,
    "Vos données actuelles seront d’abord mises de côté, puis remplacées par celles de cette sauvegarde.",
  ];
}

export function texteSuppressionSauvegarde(d, nomDossier) {
  return [
    `«\u00A0${d.libelle}\u00A0» (${d.nom}) sera supprimée du dossier${dossierNomme(nomDossier)}.`,
    "Cette suppression est définitive.",
  ];
}
