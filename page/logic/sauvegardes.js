// The sentences of the backups view, kept apart from the page so that Node can test them.

import { formaterEntier, formaterHeure } from "./formats.js";

// ' «Folder»' after `avant` when the folder's name is known, nothing otherwise.
function dossierNomme(nomDossier, avant = "") {
  return nomDossier ? `${avant} «\u00A0${nomDossier}\u00A0»` : "";
}

export function texteBoutonChoisir(choisi) {
  return choisi ? "Choisir un autre dossier…" : "Choisir le dossier…";
}

// The lines about the automatic backup, each { classe, texte }: under way, done, failed.
export function motsSauvegardeAuto({ enCours, erreur, reussite, refusee }) {
  const mots = [];
  if (enCours) mots.push({ classe: null, texte: "Sauvegarde automatique en cours…" });
  if (!enCours && reussite && !erreur) {
    const total = reussite.fichiers ? reussite.fichiers.copies + reussite.fichiers.deja : 0;
    const joints = total === 0 ? "" : `, avec ${nombre(total, "document joint", "documents joints")}`;
    mots.push({
      classe: "succes",
      texte: `Sauvegarde automatique faite à ${formaterHeure(reussite.moment)} : ${reussite.nom}${joints}.`,
    });
  }
  if (!enCours && reussite?.fichiers) mots.push(...motsDocumentsManquants(reussite.fichiers));
  if (refusee) mots.push({ classe: "erreur", texte: phraseRemplacementRefuse(refusee) });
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

function nombre(n, singulier, pluriel) {
  return `${formaterEntier(n)} ${n > 1 ? pluriel : singulier}`;
}

function contenu({ entreprises, ecritures }) {
  return `${nombre(entreprises, "dossier", "dossiers")} et ${nombre(ecritures, "écriture", "écritures")}`;
}

function enumerer(noms) {
  return noms.map((nom) => `«\u00A0${nom}\u00A0»`).join(", ");
}

// Why the day's automatic backup was left in place: { nom, existant, actuel } as measured.
export function phraseRemplacementRefuse({ nom, existant, actuel }) {
  return (
    `La sauvegarde du jour (${nom}) contient plus de données que cet ordinateur : ${contenu(existant)}, ` +
    `contre ${contenu(actuel)} ici. Elle n’a pas été remplacée. Si les données de cet ordinateur sont les bonnes, ` +
    "remplacez-la ; sinon, restaurez-la depuis la liste ci-dessous."
  );
}

export const BOUTON_REMPLACER = "Remplacer la sauvegarde du jour";

// The documents a backup left out ({ manquants, abimes }, by name), each kind on a line.
export function motsDocumentsManquants({ manquants = [], abimes = [] }) {
  const mots = [];
  if (manquants.length > 0) {
    const n = manquants.length;
    mots.push({
      classe: "erreur",
      texte:
        `${nombre(n, "document joint n’est pas sauvegardé", "documents joints ne sont pas sauvegardés")} : ` +
        `${n > 1 ? "leur fichier manque" : "son fichier manque"} sur cet ordinateur (${enumerer(manquants)}).`,
    });
  }
  if (abimes.length > 0) {
    const n = abimes.length;
    mots.push({
      classe: "erreur",
      texte:
        `${nombre(n, "document joint n’est pas sauvegardé", "documents joints ne sont pas sauvegardés")} : ` +
        `${n > 1 ? "leur fichier a changé" : "son fichier a changé"} depuis ${n > 1 ? "leur" : "son"} ajout et ` +
        `${n > 1 ? "semblent abîmés" : "semble abîmé"} (${enumerer(abimes)}).`,
    });
  }
  return mots;
}

// The view's opening words; they promise nothing when the last backup left documents out.
export function texteIntroduction(pertes) {
  const debut =
    "Chaque jour, une sauvegarde automatique de toutes vos données et des documents joints est faite dans le " +
    "dossier que vous choisissez, de préférence sur une clé USB ou un disque à part";
  return pertes
    ? `${debut}. Attention : la dernière sauvegarde n’a pas pu emporter tous les documents joints (voir ci-dessous) ; ` +
        "une panne de cet ordinateur ferait perdre ceux-là."
    : `${debut} : ainsi, une panne de cet ordinateur ne fait rien perdre.`;
}

// What a restore brought back of the attached documents ({ restaures, manquants, abimes }, by name).
export function phrasesDocumentsRestaures({ restaures = 0, manquants = [], abimes = [] }) {
  const phrases = [];
  if (restaures > 0) {
    phrases.push(`${nombre(restaures, "document joint rétabli", "documents joints rétablis")} depuis la sauvegarde.`);
  }
  if (manquants.length > 0) {
    phrases.push(
      `${nombre(manquants.length, "document joint est introuvable", "documents joints sont introuvables")} ` +
        `ici et dans le dossier des sauvegardes : ${enumerer(manquants)}.`,
    );
  }
  if (abimes.length > 0) {
    phrases.push(
      `${nombre(abimes.length, "document joint de la sauvegarde est abîmé", "documents joints de la sauvegarde sont abîmés")} ` +
        `et n’${abimes.length > 1 ? "ont" : "a"} pas été rétabli${abimes.length > 1 ? "s" : ""} : ${enumerer(abimes)}.`,
    );
  }
  return phrases;
}
