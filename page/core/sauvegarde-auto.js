// The daily automatic backup into the chosen folder. Called after the data are loaded and after
// each save: it writes at most one backup a day, only when the folder is ready, then trims the
// oldest automatic backups. It never runs twice at once and never disturbs the user: a failure
// is kept here and shown by the backups view.
//
// A folder found not ready (a key unplugged, a write-protected disk) is not checked again at each
// save, only once something may have changed: the folder chosen again, another day, or a few
// minutes gone by, so that a key plugged back in is noticed.

import { ecrireDonnees } from "../logic/donnees.js";
import { automatiquesASupprimer, nomAutomatique } from "../logic/secours.js";
import { appeler } from "./pont.js";
import { dateLocaleIso } from "../logic/dates.js";

const ATTENTE_DOSSIER_MS = 10 * 60 * 1000;

let enCours = null;
let derniereErreur = null;
let derniereReussite = null;
const abonnes = new Set();
// Each new look at the folder counts; `pasPret` = { moment, choix } of the last check that found
// the folder not ready, null when it was ready or has not been checked.
let choix = 0;
let pasPret = null;

function prevenir() {
  for (const abonne of abonnes) abonne();
}

// { enCours, erreur: { message, moment } | null, reussite: { nom, moment } | null }
export function etatSauvegardeAuto() {
  return { enCours: enCours !== null, erreur: derniereErreur, reussite: derniereReussite };
}

export function abonnerSauvegardeAuto(rappel) {
  abonnes.add(rappel);
  return () => abonnes.delete(rappel);
}

// The folder may have changed (chosen again, or seen ready by the backups view): it is asked for
// at the next chance, even by a backup under way that found it not ready.
export function revoirDossier() {
  choix += 1;
}

function faiteAujourdhui(etat, maintenant) {
  return etat.doc.reglages?.derniereSauvegarde === dateLocaleIso(maintenant);
}

function attendreLeDossier(maintenant) {
  if (pasPret === null || pasPret.choix !== choix) return false;
  const ecoule = maintenant.getTime() - pasPret.moment.getTime();
  // A clock set back counts as time gone by.
  return dateLocaleIso(pasPret.moment) === dateLocaleIso(maintenant) && ecoule >= 0 && ecoule < ATTENTE_DOSSIER_MS;
}

async function dossierPret(maintenant) {
  const dejaChoisi = choix;
  const pret = Boolean((await appeler("secoursEtat"))?.pret);
  pasPret = pret ? null : { moment: maintenant, choix: dejaChoisi };
  return pret;
}

async function elaguer(etat) {
  const liste = await appeler("secoursLister");
  for (const ancien of automatiquesASupprimer(liste, etat.doc.reglages?.sauvegardesGardees)) {
    await appeler("secoursSupprimer", { nom: ancien });
  }
}

// Writes today's backup and trims the old ones; false when the folder is not ready.
async function sauvegarder(etat, maintenant) {
  if (!(await dossierPret(maintenant))) return false;
  const nom = nomAutomatique(maintenant);
  await appeler("secoursEcrire", { nom, texte: ecrireDonnees(etat.doc) });
  derniereReussite = { nom, moment: maintenant };
  // A failure to save the date is already shown in the footer; the backup itself is written.
  await etat
    .modifier((doc) => {
      doc.reglages ??= {};
      doc.reglages.derniereSauvegarde = dateLocaleIso(maintenant);
    })
    .catch(() => {});
  await elaguer(etat);
  return true;
}

// Runs one piece of work at a time; an earlier failure stays on show until a piece of work has
// gone through to its end.
function exclusif(travail) {
  enCours = (async () => {
    try {
      if (await travail()) derniereErreur = null;
    } catch (e) {
      derniereErreur = { message: e instanceof Error ? e.message : String(e), moment: new Date() };
    }
  })().finally(() => {
    enCours = null;
    prevenir();
  });
  prevenir();
  return enCours;
}

// Resolves once done; never rejects. A call made while a backup runs shares that run.
export function sauvegarderSiBesoin(etat, maintenant = new Date()) {
  if (enCours) return enCours;
  // Data that could not be read are never backed up over a good copy.
  if (!etat || etat.verrou || faiteAujourdhui(etat, maintenant) || attendreLeDossier(maintenant))
    return Promise.resolve();
  return exclusif(() => sauvegarder(etat, maintenant));
}

// Deletes the automatic backups beyond the number to keep, now (after a change of that number),
// once any backup under way has ended. Never rejects; a failure is kept like the others.
export async function elaguerSauvegardes(etat, maintenant = new Date()) {
  while (enCours) await enCours;
  await exclusif(async () => {
    if (!(await dossierPret(maintenant))) return false;
    await elaguer(etat);
    return true;
  });
}
