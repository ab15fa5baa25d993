// The daily automatic backup into the chosen folder. Called after the data are loaded and after
// each save: it writes at most one backup a day, only when the folder is ready, then trims the
// oldest automatic backups. It never runs twice at once and never disturbs the user: a failure
// is kept here and shown by the backups view.
//
// The documents attached to the data go with them, copied only when they changed. Data with no
// company (a fresh installation) are never backed up, and a backup of the day that holds more
// than the data here is left in place until the user says otherwise.
//
// A folder found not ready (a key unplugged, a write-protected disk), or a backup that failed (a
// full key), is not tried again at each save, only once something may have changed: the folder
// chosen again, another day, or a few minutes gone by, so that a key plugged back in is noticed.

import { ecrireDonnees } from "../logic/donnees.js";
import {
  automatiquesASupprimer,
  decisionSauvegarde,
  documentsASauvegarder,
  mesurerDonnees,
  nomAutomatique,
  nomsDocuments,
  noterEmpreintes,
  plusRiche,
} from "../logic/secours.js";
import { appeler } from "./pont.js";
import { dateLocaleIso } from "../logic/dates.js";

const ATTENTE_DOSSIER_MS = 10 * 60 * 1000;

let enCours = null;
let derniereErreur = null;
let derniereReussite = null;
// The day's backup left in place because it holds more than the data here: { nom, existant,
// actuel, jour }, until the user replaces it, the data grow past it, or the day changes.
let refusee = null;
const abonnes = new Set();
// Each new look at the folder counts; `pasPret` = { moment, choix } of the last check that found
// the folder not ready or of the last failed backup, null otherwise.
let choix = 0;
let pasPret = null;

function prevenir() {
  for (const abonne of abonnes) abonne();
}

// { enCours, erreur: { message, moment } | null, reussite: { nom, moment, fichiers? } | null,
//   refusee: { nom, existant, actuel } | null }; `fichiers`: { copies, deja, manquants, abimes },
// the last two as document names.
export function etatSauvegardeAuto() {
  return { enCours: enCours !== null, erreur: derniereErreur, reussite: derniereReussite, refusee };
}

export function abonnerSauvegardeAuto(rappel) {
  abonnes.add(rappel);
  return () => abonnes.delete(rappel);
}

// The folder may have changed (chosen again, or seen ready by the backups view): it is asked for
// at the next chance, even by a backup under way that found it not ready.
export function revoirDossier() {
  choix += 1;
  // Another folder may hold another backup of the day.
  refusee = null;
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

async function elaguer(etat, liste = null) {
  liste ??= await appeler("secoursLister");
  for (const ancien of automatiquesASupprimer(liste, etat.doc.reglages?.sauvegardesGardees)) {
    await appeler("secoursSupprimer", { nom: ancien });
  }
}

// The backup of that name already in the chosen folder, as text; null when there is none.
async function existante(liste, nom) {
  if (!liste.some((e) => e.nom === nom && e.origine === "dossier")) return null;
  return appeler("secoursLire", { nom, origine: "dossier" });
}

// Copies the attached documents after the data, only those that changed, and learns the
// fingerprints of those that had none.
async function sauvegarderDocuments(etat) {
  const documents = documentsASauvegarder(etat.doc);
  if (documents.length === 0) return { copies: 0, deja: 0, manquants: [], abimes: [] };
  const bilan = await appeler("secoursFichiersCopier", { documents });
  if (documentsASauvegarder(etat.doc).some((d) => !d.empreinte && bilan.empreintes?.[d.id])) {
    await etat.modifier((doc) => void noterEmpreintes(doc, bilan.empreintes)).catch(() => {});
  }
  return {
    copies: bilan.copies,
    deja: bilan.deja,
    manquants: nomsDocuments(etat.doc, bilan.manquants),
    abimes: nomsDocuments(etat.doc, bilan.abimes),
  };
}

// Writes today's backup with its documents and trims the old ones; false when the folder is not
// ready. Data with no company are not backed up, and a richer backup of the day is left in place
// unless `forcer`.
async function sauvegarder(etat, maintenant, { forcer = false } = {}) {
  if (decisionSauvegarde(etat.doc, null).raison === "vide") return true;
  if (!(await dossierPret(maintenant))) return false;
  const nom = nomAutomatique(maintenant);
  const liste = await appeler("secoursLister");
  const decision = decisionSauvegarde(etat.doc, await existante(liste, nom), { forcer });
  if (!decision.ecrire) {
    refusee = { nom, existant: decision.existant, actuel: decision.actuel, jour: dateLocaleIso(maintenant) };
    return true;
  }
  refusee = null;
  await appeler("secoursEcrire", { nom, texte: ecrireDonnees(etat.doc) });
  const fichiers = await sauvegarderDocuments(etat);
  derniereReussite = { nom, moment: maintenant, fichiers };
  // A failure to save the date is already shown in the footer; the backup itself is written.
  await etat
    .modifier((doc) => {
      doc.reglages ??= {};
      doc.reglages.derniereSauvegarde = dateLocaleIso(maintenant);
    })
    .catch(() => {});
  await elaguer(etat, liste.some((e) => e.nom === nom) ? liste : [...liste, { nom, origine: "dossier" }]);
  return true;
}

// A backup of the day left in place is weighed again only when the data have grown past it or
// the day has changed, not at every save.
function refuseeToujours(etat, maintenant) {
  return (
    refusee !== null &&
    refusee.jour === dateLocaleIso(maintenant) &&
    plusRiche(refusee.existant, mesurerDonnees(etat.doc))
  );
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
  if (
    !etat ||
    etat.verrou ||
    faiteAujourdhui(etat, maintenant) ||
    attendreLeDossier(maintenant) ||
    refuseeToujours(etat, maintenant)
  )
    return Promise.resolve();
  return exclusif(async () => {
    const dejaChoisi = choix;
    try {
      return await sauvegarder(etat, maintenant);
    } catch (e) {
      pasPret = { moment: maintenant, choix: dejaChoisi };
      throw e;
    }
  });
}

// The day's backup written now with the data as they are, documents included, replacing a
// richer one: the user asked for it (or restored these data). Rejects with the failure's
// sentence, which also stays on show like the automatic backup's.
export async function sauvegarderMaintenant(etat, maintenant = new Date()) {
  if (etat.verrou) throw new Error(`${etat.verrou} Restaurez une sauvegarde pour continuer.`);
  if (decisionSauvegarde(etat.doc, null).raison === "vide") {
    throw new Error("Il n’y a encore aucun dossier à sauvegarder.");
  }
  while (enCours) await enCours;
  revoirDossier();
  let pret = true;
  await exclusif(async () => {
    pret = await sauvegarder(etat, maintenant, { forcer: true });
    return pret;
  });
  if (derniereErreur !== null) throw new Error(derniereErreur.message);
  if (!pret) throw new Error("Dossier de sauvegarde indisponible");
  return derniereReussite;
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
