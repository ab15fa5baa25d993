// The closing of a financial year: the check list shown before it, the entry that brings the
// income and expense accounts (classes 6 and 7) into the result (120 profit, 129 loss), the
// opening entry of the next year in the AN journal, and the lock that follows. Functions that
// change a company check everything first and change nothing when they refuse.
//
//   controlesCloture(entreprise, exercice, aujourdhui) → [{ id, texte, ok, bloquant }]
//   cloturerExercice(entreprise, exercice, aujourdhui) → { resultat: cents, ecritureResultat?, aNouveaux? }
//   rouvrirExercice(entreprise, exercice, aujourdhui, motif)
//
// The opening entry is number 000001 of the next year (kept free for it, see numerotation.js),
// dated on its first day, one line per balance-sheet account (classes 1 to 5) and, on 401x/411x,
// one per third party. It is made of the closed year's balances only: reopening the year takes it
// back, and the next closing writes it again under the same number. The result entry stays (it is
// an entry of the year like any other); a later closing only adds what changed since.
// A closed year keeps `clos` (the day it was closed) and, when reopened, `reouvertures`.

import { ajouter, soustraire } from "./argent.js";
import { formaterAAAAMMJJ, formaterDateFrancaise } from "./dates.js";
import { exerciceSuivant, verifierExercices } from "./dossiers.js";
import { verifierEcriture, validerEcriture } from "./ecritures.js";
import { auxiliaireDe, estCompteDeTiers } from "./auxiliaires.js";
import { ecrituresSansDocument } from "./completude.js";
import {
  dansExercice,
  exercicePrecedent,
  exerciceSuivantDe,
  NATURE_RESULTAT,
  NUMERO_A_NOUVEAUX,
} from "./numerotation.js";
import { PLAN_COMPTABLE, trouverCompte } from "./pcg.js";
import { SaisieRefusee } from "./refus.js";
import { pluriel } from "./formats.js";
import { nouvelIdentifiant } from "./identifiants.js";

export const JOURNAL_A_NOUVEAUX = "AN";
const TITRE_JOURNAL_A_NOUVEAUX = "À-nouveaux";
const JOURNAL_RESULTAT = "OD";

export function estClos(exercice) {
  return Boolean(exercice?.clos);
}

function periode(exercice) {
  return `du ${formaterDateFrancaise(exercice.debut)} au ${formaterDateFrancaise(exercice.cloture)}`;
}

export function idANouveaux(exercice) {
  return `a-nouveaux-${exercice.debut}`;
}

function validees(entreprise, exercice) {
  return entreprise.ecritures.filter((e) => e.validation && dansExercice(e, exercice));
}

// --- Check list ---------------------------------------------------------------------------

export function controlesCloture(entreprise, exercice, aujourdhui) {
  const points = [];
  const point = (id, ok, texte, bloquant = true) => points.push({ id, ok, texte, bloquant });

  if (estClos(exercice)) point("ouvert", false, `L’exercice ${periode(exercice)} est déjà clôturé.`);
  point(
    "termine",
    aujourdhui > exercice.cloture,
    aujourdhui > exercice.cloture
      ? `L’exercice s’est terminé le ${formaterDateFrancaise(exercice.cloture)}.`
      : `L’exercice se termine le ${formaterDateFrancaise(exercice.cloture)} : il ne peut être clôturé qu’après.`,
  );
  const precedent = exercicePrecedent(entreprise, exercice);
  point(
    "precedent",
    precedent === null || estClos(precedent),
    precedent === null
      ? "C’est le premier exercice du dossier."
      : estClos(precedent)
        ? "L’exercice précédent est clôturé."
        : `Clôturez d’abord l’exercice précédent, ${periode(precedent)}.`,
  );
  const brouillons = entreprise.ecritures.filter((e) => !e.validation && dansExercice(e, exercice)).length;
  point(
    "brouillons",
    brouillons === 0,
    brouillons === 0
      ? "Toutes les écritures de l’exercice sont validées."
      : `${pluriel(brouillons, "brouillon")} ${brouillons > 1 ? "sont datés" : "est daté"} de l’exercice : ` +
          "validez-les ou supprimez-les.",
  );
  let debit = 0;
  let credit = 0;
  for (const e of validees(entreprise, exercice)) {
    for (const l of e.lignes) {
      if (l.debit) debit = ajouter(debit, l.debit);
      if (l.credit) credit = ajouter(credit, l.credit);
    }
  }
  point(
    "equilibre",
    debit === credit,
    debit === credit
      ? "La balance est équilibrée."
      : "La balance n’est pas équilibrée : le total des débits diffère de celui des crédits.",
  );
  const suivant = exerciceSuivantDe(entreprise, exercice);
  const premierPris =
    suivant !== null &&
    entreprise.ecritures.some(
      (e) =>
        e.validation && dansExercice(e, suivant) && e.numero === NUMERO_A_NOUVEAUX && e.id !== idANouveaux(suivant),
    );
  point(
    "a-nouveaux",
    !premierPris,
    premierPris
      ? `Le numéro ${NUMERO_A_NOUVEAUX} de l’exercice suivant est déjà pris : les à-nouveaux ne peuvent pas en être la première écriture.`
      : `Les à-nouveaux seront la première écriture de l’exercice ${periode(suivant ?? exerciceSuivant(exercice))}.`,
  );
  const sansJustificatif = ecrituresSansDocument(entreprise).filter(
    (e) => e.validation && dansExercice(e, exercice),
  ).length;
  point(
    "justificatifs",
    sansJustificatif === 0,
    sansJustificatif === 0
      ? "Chaque achat, vente et dépense a son justificatif."
      : `${pluriel(sansJustificatif, "écriture")} sans justificatif joint : ` +
          "joignez les factures et tickets avant de clôturer si vous les avez.",
    false,
  );
  return points;
}

// --- Balances -----------------------------------------------------------------------------

// account (and third party on 401x/411x) → { compte, auxiliaire, solde: debit − credit }
function soldesParCompte(ecritures, garder) {
  const soldes = new Map();
  for (const e of ecritures) {
    for (const l of e.lignes) {
      if (!garder(l.compte)) continue;
      const auxiliaire = estCompteDeTiers(l.compte) ? auxiliaireDe(l, e) : null;
      const cle = `${l.compte}\u0000${auxiliaire?.numero ?? ""}`;
      const s = soldes.get(cle) ?? { compte: l.compte, auxiliaire, solde: 0 };
      s.solde = soustraire(ajouter(s.solde, l.debit ?? 0), l.credit ?? 0);
      soldes.set(cle, s);
    }
  }
  return [...soldes.values()]
    .filter((s) => s.solde !== 0)
    .sort((a, b) =>
      a.compte !== b.compte
        ? a.compte < b.compte
          ? -1
          : 1
        : (a.auxiliaire?.numero ?? "") < (b.auxiliaire?.numero ?? "")
          ? -1
          : 1,
    );
}

function ligneSolde(compte, solde, libelle, auxiliaire) {
  const l = solde > 0 ? { compte, debit: solde } : { compte, credit: -solde };
  if (libelle) l.libelle = libelle;
  if (auxiliaire) l.auxiliaire = { ...auxiliaire };
  return l;
}

function compteDuPlan(entreprise, racine) {
  const compte = trouverCompte(entreprise.comptes, racine);
  if (compte !== null) return compte;
  entreprise.comptes[racine] = PLAN_COMPTABLE[racine];
  return racine;
}

const estDeGestion = (compte) => /^[67]/.test(compte);
const estDeBilan = (compte) => /^[1-5]/.test(compte);

// The lines that bring classes 6 and 7 to nothing and leave the year's whole result in 120 or
// 129 (less what an earlier closing of the same year already put there). Empty when nothing
// changed. Also returns the year's whole result (products − charges).
function lignesDeResultat(entreprise, exercice, compte120, compte129) {
  const ecritures = validees(entreprise, exercice);
  const gestion = soldesParCompte(ecritures, estDeGestion);
  const lignes = gestion.map((s) => ligneSolde(s.compte, -s.solde));
  let nouveau = 0;
  for (const s of gestion) nouveau = soustraire(nouveau, s.solde);
  const dejaDe = (compte) => soldesParCompte(ecritures, (c) => c === compte).reduce((t, s) => ajouter(t, s.solde), 0);
  const credit120 = -dejaDe(compte120);
  const debit129 = dejaDe(compte129);
  const resultat = ajouter(nouveau, soustraire(credit120, debit129));
  const vise120 = resultat >= 0 ? resultat : 0;
  const vise129 = resultat < 0 ? -resultat : 0;
  if (vise120 !== credit120) lignes.push(ligneSolde(compte120, soustraire(credit120, vise120)));
  if (vise129 !== debit129) lignes.push(ligneSolde(compte129, soustraire(vise129, debit129)));
  return { lignes, resultat };
}

function ecritureANouveaux(entreprise, exercice, suivant, aujourdhui) {
  const soldes = soldesParCompte(validees(entreprise, exercice), estDeBilan);
  if (soldes.length === 0) return null;
  const libelle = `À-nouveaux au ${formaterDateFrancaise(suivant.debut)}`;
  return {
    id: idANouveaux(suivant),
    nature: "aNouveaux",
    journal: JOURNAL_A_NOUVEAUX,
    date: suivant.debut,
    libelle,
    piece: { ref: `AN-${formaterAAAAMMJJ(suivant.debut)}`, date: suivant.debut },
    lignes: soldes.map((s) =>
      ligneSolde(s.compte, s.solde, s.auxiliaire ? `${libelle} ${s.auxiliaire.libelle}` : "", s.auxiliaire),
    ),
    numero: NUMERO_A_NOUVEAUX,
    validation: aujourdhui,
  };
}

// --- Closing and reopening ----------------------------------------------------------------

export function cloturerExercice(entreprise, exercice, aujourdhui) {
  const stocke = entreprise.exercices.find((x) => x.debut === exercice.debut && x.cloture === exercice.cloture);
  if (!stocke) throw new SaisieRefusee("Cet exercice n’existe plus dans le dossier.");
  const refus = controlesCloture(entreprise, stocke, aujourdhui).find((p) => p.bloquant && !p.ok);
  if (refus) throw new SaisieRefusee(refus.texte);

  // Everything is computed on a copy, so that a refusal on the way leaves the company as it was.
  const copie = structuredClone(entreprise);
  const x = copie.exercices.find((e) => e.debut === stocke.debut);
  if (!Object.hasOwn(copie.journaux, JOURNAL_A_NOUVEAUX)) copie.journaux[JOURNAL_A_NOUVEAUX] = TITRE_JOURNAL_A_NOUVEAUX;
  if (!Object.hasOwn(copie.journaux, JOURNAL_RESULTAT)) copie.journaux[JOURNAL_RESULTAT] = "Opérations diverses";
  let suivant = exerciceSuivantDe(copie, x);
  if (suivant === null) {
    const ajoute = exerciceSuivant(x);
    verifierExercices([...copie.exercices, ajoute], copie.ecritures);
    copie.exercices = [...copie.exercices, ajoute].sort((a, b) => (a.debut < b.debut ? -1 : 1));
    suivant = exerciceSuivantDe(copie, x);
  }
  const compte120 = compteDuPlan(copie, "120");
  const compte129 = compteDuPlan(copie, "129");
  const { lignes, resultat } = lignesDeResultat(copie, x, compte120, compte129);
  let ecritureResultat;
  if (lignes.length > 0) {
    ecritureResultat = validerEcriture(
      copie,
      {
        id: nouvelIdentifiant("cloture"),
        nature: NATURE_RESULTAT,
        journal: JOURNAL_RESULTAT,
        date: x.cloture,
        libelle: `Détermination du résultat de l’exercice ${periode(x)}`,
        piece: { ref: `CLOTURE-${formaterAAAAMMJJ(x.cloture)}`, date: x.cloture },
        lignes,
      },
      aujourdhui,
    );
  }
  const aNouveaux = ecritureANouveaux(copie, x, suivant, aujourdhui);
  if (aNouveaux) {
    verifierEcriture(copie, aNouveaux);
    copie.ecritures.push(aNouveaux);
  }
  x.clos = aujourdhui;
  Object.assign(entreprise, copie);
  return { resultat, ecritureResultat, aNouveaux };
}

export function rouvrirExercice(entreprise, exercice, aujourdhui, motif) {
  const stocke = entreprise.exercices.find((x) => x.debut === exercice.debut && x.cloture === exercice.cloture);
  if (!stocke || !estClos(stocke)) throw new SaisieRefusee("Cet exercice n’est pas clôturé.");
  const raison = String(motif ?? "")
    .replace(/\s+/g, " ")
    .trim();
  if (raison === "")
    throw new SaisieRefusee("Indiquez pourquoi l’exercice est rouvert : ce motif reste dans le dossier.");
  const suivant = exerciceSuivantDe(entreprise, stocke);
  if (suivant && estClos(suivant)) {
    throw new SaisieRefusee(`Rouvrez d’abord l’exercice suivant, ${periode(suivant)}, qui est clôturé.`);
  }
  // The result and opening entries are made only of the closed year's balances: they are taken
  // back and written again by the next closing, the result entry again as the year's last number.
  // The trace keeps their numbers.
  const retirees = entreprise.ecritures.filter(
    (e) =>
      (e.nature === NATURE_RESULTAT && dansExercice(e, stocke)) || (suivant !== null && e.id === idANouveaux(suivant)),
  );
  const trace = {
    le: aujourdhui,
    motif: raison,
    cloturePrecedente: stocke.clos,
    ecrituresRetirees: retirees.map((e) => `${e.journal} ${e.numero} du ${formaterDateFrancaise(e.date)}`),
  };
  entreprise.ecritures = entreprise.ecritures.filter((e) => !retirees.includes(e));
  delete stocke.clos;
  stocke.reouvertures = [...(stocke.reouvertures ?? []), trace];
}
