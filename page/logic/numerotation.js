// Numbers of validated entries: one continuous sequence per financial year, "000001" onwards.
// In a year that follows another, number 1 is kept for the opening entry that the closing of the
// previous year writes, so that the opening balances are the first entry of the year whatever
// was validated before that closing; the entries typed in the year start at 2.

const CHIFFRES_NUMERO = 6;

export function formaterNumero(n) {
  return String(n).padStart(CHIFFRES_NUMERO, "0");
}

// The position of a number in its year's sequence, or NaN for a number of another form.
export function rangDuNumero(numero) {
  return /^\d+$/.test(String(numero ?? "")) ? Number(numero) : Number.NaN;
}

export const NUMERO_A_NOUVEAUX = formaterNumero(1);

// The closing's result entry: validated last in its year, which is then locked, so that leaving it
// out of the legal export leaves no gap in the sequence.
export const NATURE_RESULTAT = "cloture";

export function exercicePrecedent(entreprise, exercice) {
  let precedent = null;
  for (const x of entreprise.exercices) {
    if (x.cloture < exercice.debut && (precedent === null || x.cloture > precedent.cloture)) precedent = x;
  }
  return precedent;
}

export function exerciceSuivantDe(entreprise, exercice) {
  let suivant = null;
  for (const x of entreprise.exercices) {
    if (x.debut > exercice.cloture && (suivant === null || x.debut < suivant.debut)) suivant = x;
  }
  return suivant;
}

export function dansExercice(ecriture, exercice) {
  return ecriture.date >= exercice.debut && ecriture.date <= exercice.cloture;
}

// The number the next entry validated in the year takes.
export function numeroSuivant(entreprise, exercice) {
  let dernier = exercicePrecedent(entreprise, exercice) === null ? 0 : 1;
  for (const e of entreprise.ecritures) {
    if (!e.validation || !dansExercice(e, exercice)) continue;
    const rang = rangDuNumero(e.numero);
    if (rang > dernier) dernier = rang;
  }
  return formaterNumero(dernier + 1);
}
