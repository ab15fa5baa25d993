// Companies ("dossiers"): their name, SIREN, regimes and financial years, checked before they
// are stored. Functions that change a company check everything first and change nothing when
// they refuse (with a SaisieRefusee carrying the French sentence for the user).
//
// The name is also the folder of the company's received invoices: the native side refuses an
// empty name, more than 80 characters as the user perceives them, a leading full stop, and any
// "/", ":" or NUL. The same rule is checked here so that the user is told while typing.

import { dateLocaleIso } from "./dates.js";
import { journauxInitiaux, planInitial } from "./pcg.js";
import { normaliserIdentifiant, sirenValide } from "./identifiants.js";
import { SaisieRefusee } from "./refus.js";
import { ACTIVITES } from "./ventes.js";

export const REGIMES = Object.freeze({
  micro: "Micro-entreprise",
  reel: "Régime réel",
  association: "Association",
});

export const REGIMES_TVA = Object.freeze({
  franchise: "Franchise en base",
  "reel-normal": "Réel normal",
  "reel-simplifie": "Réel simplifié",
});

const LONGUEUR_NOM = 80;

const segmenteur = new Intl.Segmenter("fr", { granularity: "grapheme" });

function nombreDeCaracteres(texte) {
  let n = 0;
  for (const _ of segmenteur.segment(texte)) n += 1;
  return n;
}

// Spaces at either end would become part of the folder name: they are dropped before the check.
export function lireNomEntreprise(texte) {
  const nom = String(texte ?? "").trim();
  if (nom === "") throw new SaisieRefusee("Donnez un nom à l’entreprise.");
  if (nombreDeCaracteres(nom) > LONGUEUR_NOM) {
    throw new SaisieRefusee(`Le nom de l’entreprise doit tenir en ${LONGUEUR_NOM} caractères au plus.`);
  }
  if (nom.startsWith(".")) throw new SaisieRefusee("Le nom de l’entreprise ne peut pas commencer par un point.");
  if (/[/:\0]/.test(nom)) {
    throw new SaisieRefusee("Le nom de l’entreprise ne peut contenir ni barre oblique « / » ni deux-points « : ».");
  }
  return nom;
}

// Two companies of the same name would share one invoice folder; case is ignored because some
// file systems ignore it.
function verifierNomLibre(nom, entreprises, idExclu) {
  const cle = nom.normalize("NFC").toLocaleLowerCase("fr");
  const autre = entreprises.find(
    (e) => e.id !== idExclu && String(e.nom).normalize("NFC").toLocaleLowerCase("fr") === cle,
  );
  if (autre) throw new SaisieRefusee(`Un autre dossier s’appelle déjà « ${autre.nom} ».`);
}

// "" stays "" (a company may not have its number yet); otherwise 9 digits with a valid key.
export function lireSiren(texte) {
  const siren = normaliserIdentifiant(texte ?? "");
  if (siren === "") return "";
  if (!/^\d{9}$/.test(siren)) throw new SaisieRefusee("Le numéro SIREN compte 9 chiffres.");
  if (!sirenValide(siren))
    throw new SaisieRefusee(`Le numéro SIREN ${siren} est erroné : sa clé de contrôle ne correspond pas.`);
  return siren;
}

function verifierChoix(valeur, choix, quoi) {
  if (!Object.hasOwn(choix, valeur)) throw new SaisieRefusee(`Choisissez ${quoi}.`);
  return valeur;
}

// --- Dates of financial years -------------------------------------------------------------

const MOTIF_ISO = /^(\d{4})-(\d{2})-(\d{2})$/;

function jourUTC(dateIso) {
  const trouve = MOTIF_ISO.exec(String(dateIso));
  if (trouve === null) return null;
  const [a, m, j] = [Number(trouve[1]), Number(trouve[2]), Number(trouve[3])];
  const date = new Date(Date.UTC(a, m - 1, j));
  if (date.getUTCFullYear() !== a || date.getUTCMonth() !== m - 1 || date.getUTCDate() !== j) return null;
  return date;
}

function versIso(date) {
  return date.toISOString().slice(0, 10);
}

export function dateIsoValide(texte) {
  return jourUTC(texte) !== null;
}

export function exerciceCivil(annee) {
  return { debut: `${annee}-01-01`, cloture: `${annee}-12-31` };
}

// The twelve months that follow an exercice.
export function exerciceSuivant({ cloture }) {
  const debut = jourUTC(cloture);
  debut.setUTCDate(debut.getUTCDate() + 1);
  const fin = new Date(Date.UTC(debut.getUTCFullYear() + 1, debut.getUTCMonth(), debut.getUTCDate()));
  fin.setUTCDate(fin.getUTCDate() - 1);
  return { debut: versIso(debut), cloture: versIso(fin) };
}

export function exerciceDe(entreprise, date) {
  return entreprise.exercices.find((x) => x.debut <= date && date <= x.cloture) ?? null;
}

function formaterJour(dateIso) {
  const [, a, m, j] = MOTIF_ISO.exec(dateIso);
  return `${j}/${m}/${a}`;
}

// A financial year lasts at most 24 months (a first year may be long); years do not overlap;
// every validated entry stays inside one of them, so that none falls out of the legal export.
// Returns the years sorted by their start.
export function verifierExercices(exercices, ecritures = []) {
  if (exercices.length === 0) throw new SaisieRefusee("Un dossier a au moins un exercice.");
  const tries = exercices
    .map(({ debut, cloture }) => ({ debut, cloture }))
    .sort((a, b) => (a.debut < b.debut ? -1 : a.debut > b.debut ? 1 : 0));
  for (const [i, { debut, cloture }] of tries.entries()) {
    const d = jourUTC(debut);
    const c = jourUTC(cloture);
    if (d === null || c === null)
      throw new SaisieRefusee("Chaque exercice a une date de début et une date de clôture valables.");
    if (cloture < debut) {
      throw new SaisieRefusee(`L’exercice qui commence le ${formaterJour(debut)} se clôt avant d’avoir commencé.`);
    }
    const limite = new Date(Date.UTC(d.getUTCFullYear() + 2, d.getUTCMonth(), d.getUTCDate()));
    if (c >= limite) {
      throw new SaisieRefusee(`L’exercice qui commence le ${formaterJour(debut)} dépasse 24 mois.`);
    }
    if (i > 0 && debut <= tries[i - 1].cloture) {
      throw new SaisieRefusee(`L’exercice qui commence le ${formaterJour(debut)} chevauche le précédent.`);
    }
  }
  const horsExercice = ecritures.find(
    (e) => e.validation && !tries.some((x) => x.debut <= e.date && e.date <= x.cloture),
  );
  if (horsExercice) {
    throw new SaisieRefusee(
      `L’écriture n° ${horsExercice.numero} du ${formaterJour(horsExercice.date)} ne serait plus dans aucun exercice.`,
    );
  }
  return tries;
}

// --- Companies ----------------------------------------------------------------------------

// A new company with the standard chart and journals; `autres` are the companies already kept.
// fiche = { id, nom, siren, regime, tva, exercices?, tvaSurDebits?, tvaTrimestrielle?, activite? }
// (texts as typed; exercices default to the calendar year of `aujourdhui`).
export function nouvelleEntreprise(fiche, autres, aujourdhui = dateLocaleIso()) {
  const nom = lireNomEntreprise(fiche.nom);
  verifierNomLibre(nom, autres, fiche.id);
  const tva = verifierChoix(fiche.tva, REGIMES_TVA, "le régime de TVA");
  const options = optionsFiscales(fiche, tva);
  const entreprise = {
    id: fiche.id,
    nom,
    siren: lireSiren(fiche.siren),
    regime: verifierChoix(fiche.regime, REGIMES, "le régime de l’entreprise"),
    tva,
    exercices: verifierExercices(fiche.exercices ?? [exerciceCivil(aujourdhui.slice(0, 4))]),
    journaux: journauxInitiaux(),
    comptes: planInitial(),
    ecritures: [],
    documents: [],
    fournisseurs: {},
  };
  appliquerOptions(entreprise, options);
  return entreprise;
}

// Changes the identity of a company (name, SIREN, regimes) after checking all of it.
export function modifierEntreprise(entreprise, fiche, autres) {
  const nom = lireNomEntreprise(fiche.nom);
  verifierNomLibre(nom, autres, entreprise.id);
  const siren = lireSiren(fiche.siren);
  const regime = verifierChoix(fiche.regime, REGIMES, "le régime de l’entreprise");
  const tva = verifierChoix(fiche.tva, REGIMES_TVA, "le régime de TVA");
  const options = optionsFiscales(fiche, tva);
  Object.assign(entreprise, { nom, siren, regime, tva });
  appliquerOptions(entreprise, options);
}

// The options that go with the regimes, each kept only when it applies: VAT on debits (services,
// art. 269 du CGI) for a company liable to VAT, quarterly returns in the normal regime, and the
// default kind of the company's sales. Those the fiche leaves out stay as they are.
const OPTIONS_FISCALES = ["tvaSurDebits", "tvaTrimestrielle", "activite"];

function optionsFiscales(fiche, tva) {
  const options = {};
  if (fiche.tvaSurDebits !== undefined) options.tvaSurDebits = tva !== "franchise" && fiche.tvaSurDebits === true;
  if (fiche.tvaTrimestrielle !== undefined)
    options.tvaTrimestrielle = tva === "reel-normal" && fiche.tvaTrimestrielle === true;
  if (fiche.activite !== undefined && fiche.activite !== "") {
    options.activite = verifierChoix(fiche.activite, ACTIVITES, "l’activité de l’entreprise");
  } else if (fiche.activite === "") options.activite = false;
  return options;
}

function appliquerOptions(entreprise, options) {
  for (const cle of OPTIONS_FISCALES) {
    if (!(cle in options)) continue;
    if (options[cle] === false) delete entreprise[cle];
    else entreprise[cle] = options[cle];
  }
}

// A closed year keeps its dates and its closing state; validated entries keep their year, whose
// numbering they belong to.
export function modifierExercices(entreprise, exercices) {
  const nouveaux = verifierExercices(exercices, entreprise.ecritures);
  const memes = (a, b) => a.debut === b.debut && a.cloture === b.cloture;
  for (const ancien of entreprise.exercices) {
    const garde = nouveaux.find((x) => memes(x, ancien));
    if (ancien.clos && !garde) {
      throw new SaisieRefusee(
        `L’exercice du ${formaterJour(ancien.debut)} au ${formaterJour(ancien.cloture)} est clôturé : ` +
          "il ne peut être ni modifié ni retiré.",
      );
    }
    for (const etat of ["clos", "reouvertures"]) if (garde && ancien[etat]) garde[etat] = ancien[etat];
  }
  const vers = new Map();
  const depuis = new Map();
  for (const e of entreprise.ecritures) {
    if (!e.validation) continue;
    const avant = exerciceDe(entreprise, e.date)?.debut;
    const apres = nouveaux.find((x) => x.debut <= e.date && e.date <= x.cloture).debut;
    if ((vers.get(avant) ?? apres) !== apres || (depuis.get(apres) ?? avant) !== avant) {
      throw new SaisieRefusee(
        `L’écriture n° ${e.numero} du ${formaterJour(e.date)} changerait d’exercice : ` +
          "chaque exercice garde sa propre suite de numéros.",
      );
    }
    vers.set(avant, apres);
    depuis.set(apres, avant);
  }
  entreprise.exercices = nouveaux;
}

// A journal of the company's own: a code of 1 to 6 capital letters or digits, and a title.
export function ajouterJournal(entreprise, codeSaisi, titreSaisi) {
  const code = String(codeSaisi ?? "")
    .trim()
    .toUpperCase();
  if (!/^[A-Z0-9]{1,6}$/.test(code)) {
    throw new SaisieRefusee("Le code d’un journal compte 1 à 6 lettres ou chiffres, sans espace ni accent.");
  }
  const titre = String(titreSaisi ?? "")
    .replace(/\s+/g, " ")
    .trim();
  if (titre === "") throw new SaisieRefusee(`Donnez un intitulé au journal ${code}.`);
  if (titre.length > 100) throw new SaisieRefusee(`L’intitulé du journal ${code} dépasse 100 caractères.`);
  if (Object.hasOwn(entreprise.journaux, code)) {
    throw new SaisieRefusee(`Le journal ${code} existe déjà : « ${entreprise.journaux[code]} ».`);
  }
  entreprise.journaux[code] = titre;
  return code;
}
