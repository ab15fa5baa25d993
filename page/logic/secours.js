// Backups of the data: the names the page gives them, how a listing is shown and trimmed, the
// state of the backup folder in plain words, and the check of a backup before it is restored.
//
// The native side writes and deletes only names of three forms (automatic, before a restore,
// before an update). A backup made on request writes today's automatic backup again with the
// current data: the other two forms mean what was set aside before a restore or an update.

import { dateLocaleIso, deuxChiffres, formaterDateFrancaise } from "./dates.js";
import { DonneesRefusees, FormeRefusee, lireDonnees } from "./donnees.js";
import { formaterEntier } from "./formats.js";

export const GARDEES_MIN = 1;
export const GARDEES_MAX = 365;

const DATE = "(\\d{4}-\\d{2}-\\d{2})";
const FORMES = [
  { genre: "automatique", motif: new RegExp(`^vemo-auto-${DATE}\\.json$`) },
  { genre: "maj", motif: new RegExp(`^vemo-avant-maj-${DATE}-(\\d{2})(\\d{2})(\\d{2})\\.json$`) },
  { genre: "restauration", motif: new RegExp(`^vemo-avant-restauration-${DATE}-(\\d{2})(\\d{2})(\\d{2})\\.json$`) },
  { genre: "ancienne", motif: new RegExp(`^sauvegarde-vemo-[a-z0-9-]+-${DATE}(?: \\(\\d{1,3}\\))?\\.json$`) },
  { genre: "quotidienne", motif: new RegExp(`^donnees-${DATE}\\.json$`) },
];

const GENRES = {
  automatique: "Sauvegarde automatique",
  maj: "Données d’avant une mise à jour",
  restauration: "Données d’avant une restauration",
  ancienne: "Sauvegarde d’une version précédente",
  quotidienne: "Copie quotidienne sur cet ordinateur",
  inconnue: "Sauvegarde",
};

const EMPLACEMENTS = {
  dossier: "dans le dossier des sauvegardes",
  copies: "dans les données de cet ordinateur",
  interne: "mise de côté sur cet ordinateur",
};

function horodatage(moment) {
  return `${dateLocaleIso(moment)}-${deuxChiffres(moment.getHours())}${deuxChiffres(moment.getMinutes())}${deuxChiffres(moment.getSeconds())}`;
}

export function nomAutomatique(moment) {
  return `vemo-auto-${dateLocaleIso(moment)}.json`;
}

export function nomAvantMaj(moment) {
  return `vemo-avant-maj-${horodatage(moment)}.json`;
}

export function nomAvantRestauration(moment) {
  return `vemo-avant-restauration-${horodatage(moment)}.json`;
}

function dateLisible(iso) {
  try {
    return formaterDateFrancaise(iso);
  } catch {
    return iso;
  }
}

// One entry of the native listing ({ nom, origine }) described for the user.
export function decrireSauvegarde({ nom, origine }) {
  let genre = "inconnue";
  let date = "";
  let heure = "";
  for (const forme of FORMES) {
    const trouve = forme.motif.exec(nom);
    if (trouve === null) continue;
    genre = forme.genre;
    date = trouve[1];
    if (trouve[2] !== undefined) heure = `${trouve[2]}:${trouve[3]}:${trouve[4]}`;
    break;
  }
  let quand = date === "" ? "" : `du ${dateLisible(date)}`;
  if (heure !== "") quand += ` à ${heure.slice(0, 5)}`;
  return {
    nom,
    origine,
    genre,
    date,
    heure,
    libelle: [GENRES[genre], quand].filter(Boolean).join(" "),
    emplacement: EMPLACEMENTS[origine] ?? "",
    // Only the page's own backups in the chosen folder can be deleted through the native side.
    supprimable: origine === "dossier" && ["automatique", "maj", "restauration"].includes(genre),
  };
}

const RANG_ORIGINE = { dossier: 0, interne: 1, copies: 2 };

// Newest first; at equal moments the chosen folder comes first, then names in reverse order.
export function trierSauvegardes(liste) {
  return liste.map(decrireSauvegarde).sort((a, b) => {
    const quandA = `${a.date} ${a.heure}`;
    const quandB = `${b.date} ${b.heure}`;
    if (quandA !== quandB) return quandA < quandB ? 1 : -1;
    const rang = (RANG_ORIGINE[a.origine] ?? 3) - (RANG_ORIGINE[b.origine] ?? 3);
    if (rang !== 0) return rang;
    return a.nom < b.nom ? 1 : a.nom > b.nom ? -1 : 0;
  });
}

// The number of automatic backups to keep, brought within its bounds.
export function bornerGardees(valeur) {
  const n = Number.isInteger(valeur) ? valeur : 30;
  return Math.min(GARDEES_MAX, Math.max(GARDEES_MIN, n));
}

// The number typed by the user; an Error with the sentence to show when it is not acceptable.
export function lireGardees(texte) {
  const propre = String(texte ?? "").trim();
  const n = /^\d{1,4}$/.test(propre) ? Number(propre) : NaN;
  if (!(n >= GARDEES_MIN && n <= GARDEES_MAX)) {
    throw new Error(`Indiquez un nombre entier de ${GARDEES_MIN} à ${GARDEES_MAX}.`);
  }
  return n;
}

// The automatic backups of the chosen folder beyond the `garder` newest: the ones to delete.
// Manual backups, set-aside copies and daily copies are never among them.
export function automatiquesASupprimer(liste, garder) {
  const limite = bornerGardees(garder);
  return liste
    .map(decrireSauvegarde)
    .filter((d) => d.origine === "dossier" && d.genre === "automatique")
    .map((d) => d.nom)
    .sort()
    .reverse()
    .slice(limite);
}

function quandSauvegarde(derniere, aujourdhui) {
  if (derniere === aujourdhui) return "aujourd’hui";
  const hier = new Date(`${aujourdhui}T12:00:00`);
  hier.setDate(hier.getDate() - 1);
  if (derniere === dateLocaleIso(hier)) return "hier";
  return `le ${dateLisible(derniere)}`;
}

// The native state report ({ possible, choisi, pret, perdu?, nom }) in plain words.
// `derniere` is the date of the last automatic backup ("" when none), `aujourdhui` today's date.
// Returns { pret, alerte, phrases }: `alerte` when automatic backups cannot be made now.
export function etatEnMots(rapport, { derniere = "", aujourdhui } = {}) {
  const phrases = [];
  let pret = false;
  if (rapport?.possible === false) {
    phrases.push("Les sauvegardes dans un dossier ne sont pas possibles sur cet ordinateur.");
  } else if (!rapport?.choisi) {
    phrases.push("Aucun dossier de sauvegarde n’est choisi : les sauvegardes automatiques sont arrêtées.");
    phrases.push("Choisissez un dossier, de préférence sur une clé USB ou un disque à part.");
  } else if (rapport.pret) {
    pret = true;
    phrases.push(`Les sauvegardes vont dans le dossier «\u00A0${rapport.nom}\u00A0», qui est disponible.`);
  } else if (rapport.perdu) {
    phrases.push(
      `Le dossier «\u00A0${rapport.nom}\u00A0» est introuvable : branchez la clé ou le disque qui le contient, ` +
        "ou choisissez un autre dossier. Les sauvegardes automatiques attendent qu’il revienne.",
    );
  } else {
    phrases.push(
      `Le dossier «\u00A0${rapport.nom}\u00A0» ne peut pas être modifié (support protégé en écriture ` +
        "ou droits insuffisants) : choisissez un autre dossier. Les sauvegardes automatiques attendent.",
    );
  }
  if (derniere) phrases.push(`Dernière sauvegarde automatique : ${quandSauvegarde(derniere, aujourdhui)}.`);
  else phrases.push("Aucune sauvegarde automatique n’a encore été faite.");
  return { pret, alerte: !pret, phrases };
}

// Reads a backup's text for a restore: the sentence of the refusal when it cannot be used.
// An empty file would otherwise read as an empty document and wipe everything out.
export function lireSauvegarde(texte) {
  if (typeof texte !== "string" || texte.trim() === "") {
    throw new DonneesRefusees("Cette sauvegarde est vide : rien n’a été changé.");
  }
  try {
    return lireDonnees(texte);
  } catch (e) {
    if (e instanceof FormeRefusee)
      throw new DonneesRefusees("Cette sauvegarde n’a pas la forme attendue : rien n’a été changé.");
    throw e;
  }
}

function pluriel(n, singulier, plurielForme) {
  return `${formaterEntier(n)} ${n > 1 ? plurielForme : singulier}`;
}

// "2 dossiers, 345 écritures": what a backup holds, for the confirmation of a restore.
export function resumerDonnees(doc) {
  const entreprises = doc.entreprises ?? [];
  const ecritures = entreprises.reduce((total, e) => total + (e.ecritures?.length ?? 0), 0);
  const noms = entreprises.map((e) => e.nom).filter(Boolean);
  const resume = `${pluriel(entreprises.length, "dossier", "dossiers")}, ${pluriel(ecritures, "écriture", "écritures")}`;
  return noms.length === 0 ? resume : `${resume} (${noms.join(", ")})`;
}

// The restored data keep this machine's backup settings: how many automatic backups to keep,
// and the day of the last one, so that today's automatic backup is not written over by the
// restored data.
export function preparerRestauration(restaure, courant) {
  return {
    ...restaure,
    reglages: {
      ...restaure.reglages,
      sauvegardesGardees: courant.reglages?.sauvegardesGardees ?? restaure.reglages.sauvegardesGardees,
      derniereSauvegarde: courant.reglages?.derniereSauvegarde ?? restaure.reglages.derniereSauvegarde,
    },
  };
}

// How much a document holds: { entreprises, ecritures }. Works on the raw JSON of any version, so
// that a backup written by another version of the page is weighed too; anything unreadable holds
// nothing.
export function mesurerDonnees(doc) {
  if (doc === null || typeof doc !== "object") return { entreprises: 0, ecritures: 0 };
  const entreprises = Array.isArray(doc.entreprises) ? doc.entreprises : doc.societe ? [doc] : [];
  const ecritures = entreprises.reduce((n, e) => n + (Array.isArray(e?.ecritures) ? e.ecritures.length : 0), 0);
  return { entreprises: entreprises.length, ecritures };
}

// Whether data measured `ancien` hold more than `actuel`: more companies or more entries.
export function plusRiche(ancien, actuel) {
  return ancien.entreprises > actuel.entreprises || ancien.ecritures > actuel.ecritures;
}

function lireBrut(texte) {
  try {
    return JSON.parse(texte);
  } catch {
    return null;
  }
}

// Whether the automatic backup of `doc` may be written where a backup of text `existant` (null
// when there is none) already is. A document with no company is never backed up: it is what a
// fresh installation holds. A backup holding more companies or more entries is replaced only on
// the user's say (`forcer`). Returns { ecrire: true } or { ecrire: false, raison: "vide" } or
// { ecrire: false, raison: "plus-riche", existant, actuel } (both as measured).
export function decisionSauvegarde(doc, existant, { forcer = false } = {}) {
  const actuel = mesurerDonnees(doc);
  if (actuel.entreprises === 0) return { ecrire: false, raison: "vide" };
  if (forcer || existant === null || existant === undefined) return { ecrire: true };
  const ancien = mesurerDonnees(lireBrut(existant));
  if (plusRiche(ancien, actuel)) {
    return { ecrire: false, raison: "plus-riche", existant: ancien, actuel };
  }
  return { ecrire: true };
}

// The attached documents of every company, once each, as the native copy wants them:
// [{ id, empreinte? }].
export function documentsASauvegarder(doc) {
  const vus = new Map();
  for (const entreprise of doc.entreprises ?? []) {
    for (const d of entreprise.documents ?? []) {
      if (typeof d?.id !== "string" || vus.has(d.id)) continue;
      vus.set(d.id, d.empreinte ? { id: d.id, empreinte: d.empreinte } : { id: d.id });
    }
  }
  return [...vus.values()];
}

// Records the fingerprints the native copy computed ({ id: sha256 }) on the documents that had
// none; returns how many were recorded.
export function noterEmpreintes(doc, empreintes) {
  let notees = 0;
  for (const entreprise of doc.entreprises ?? []) {
    for (const d of entreprise.documents ?? []) {
      const empreinte = empreintes?.[d.id];
      if (d.empreinte || typeof empreinte !== "string" || !/^[0-9a-f]{64}$/.test(empreinte)) continue;
      d.empreinte = empreinte;
      notees += 1;
    }
  }
  return notees;
}

// The names of the documents of those ids, in the order of the ids; an unknown id stands as is.
export function nomsDocuments(doc, ids) {
  const noms = new Map();
  for (const entreprise of doc.entreprises ?? []) {
    for (const d of entreprise.documents ?? []) if (!noms.has(d.id)) noms.set(d.id, d.nom || d.id);
  }
  return (ids ?? []).map((id) => noms.get(id) ?? id);
}
