// The legal export of the accounting entries: one text file, a header line and one line per
// entry line, 18 tab-separated columns, amounts with a decimal comma and no grouping, dates as
// AAAAMMJJ, lines ended by CR LF, in ISO 8859-15; named SirenFECAAAAMMJJ.txt after the closing
// date of the year.
//
// Data model read here (the same shapes as in the page's data document):
//   entreprise = {
//     siren: "552120222",
//     journaux: { "AC": "Achats", "BQ": "Banque", … },          code → title
//     comptes: { "401000": "Fournisseurs", "606400": "Fournitures", … },   number → title
//     ecritures: [ecriture, …],
//   }
//   exercice = { debut: "2025-01-01", cloture: "2025-12-31" }   (ISO dates, both included)
//   ecriture = {
//     journal: "AC", numero: "000001", date: "2025-03-12",      entry date; number in its year
//     validation: "2025-03-31",                                 date the entry became final
//     piece: { ref: "F-2025-118", date: "2025-03-10" },         date defaults to the entry date
//     libelle: "Papeterie Martin",                              default title of the lines
//     tiers?: "Papeterie Martin",                               third party of 401x/411x lines
//     lignes: [{
//       compte: "401000", libelle?: "…",
//       debit?: cents, credit?: cents,                          positive integers, one of them
//       auxiliaire?: { numero: "FMARTIN", libelle: "Papeterie Martin" },   else from `tiers`
//       lettrage?: "A", dateLettrage?: "2025-04-02",            written both or neither
//       devise?: { montant: cents, code: "USD" },
//     }, …],
//   }
// Entries dated outside the year are left out. The others are listed in the order of their
// numbers, which is the order of validation within the year's one continuous sequence, the
// opening entry (000001) first; a missing number in the sequence refuses the export. Numbers of
// another form (kept from older data) are listed by validation date, then entry date. The year
// after another can only be exported once that one is closed, since its opening entry is the
// first of the file. An entry without piece reference is its own voucher: "OD-000012".

import { sommer } from "./argent.js";
import { formaterAAAAMMJJ, formaterDateFrancaise } from "./dates.js";
import { sirenValide, normaliserIdentifiant } from "./identifiants.js";
import { formaterDecimal } from "./formats.js";
import { auxiliaireDe } from "./auxiliaires.js";
import { versLatin9 } from "./latin9.js";
import { exercicePrecedent, formaterNumero, NATURE_RESULTAT, NUMERO_A_NOUVEAUX, rangDuNumero } from "./numerotation.js";

export const COLONNES_FEC = Object.freeze([
  "JournalCode",
  "JournalLib",
  "EcritureNum",
  "EcritureDate",
  "CompteNum",
  "CompteLib",
  "CompAuxNum",
  "CompAuxLib",
  "PieceRef",
  "PieceDate",
  "EcritureLib",
  "Debit",
  "Credit",
  "EcritureLet",
  "DateLet",
  "ValidDate",
  "Montantdevise",
  "Idevise",
]);

const SEPARATEUR = "\t";
const FIN_DE_LIGNE = "\r\n";

export class ExportRefuse extends Error {}

// A tab or a line break inside a text would shift the columns.
function texte(valeur) {
  return valeur === undefined || valeur === null
    ? ""
    : String(valeur)
        .replace(/[\t\r\n]+/g, " ")
        .trim();
}

function montant(valeur, ecriture) {
  if (valeur === undefined) return 0;
  if (!Number.isSafeInteger(valeur) || valeur < 0) {
    throw new ExportRefuse(`L’écriture ${ecriture.numero} contient un montant invalide.`);
  }
  return valeur;
}

function verifierEcriture(ecriture, entreprise) {
  if (!ecriture.validation) {
    throw new ExportRefuse(
      `L’écriture du ${formaterDateFrancaise(ecriture.date)} « ${texte(ecriture.libelle)} » ` +
        "n’est pas validée : validez-la avant d’exporter le FEC.",
    );
  }
  if (!texte(ecriture.numero)) throw new ExportRefuse("Une écriture validée n’a pas de numéro.");
  if (!(ecriture.journal in entreprise.journaux)) {
    throw new ExportRefuse(`Le journal ${ecriture.journal} de l’écriture ${ecriture.numero} est inconnu.`);
  }
  if (!Array.isArray(ecriture.lignes) || ecriture.lignes.length < 2) {
    throw new ExportRefuse(`L’écriture ${ecriture.numero} doit avoir au moins deux lignes.`);
  }
  for (const ligne of ecriture.lignes) {
    if (!(ligne.compte in entreprise.comptes)) {
      throw new ExportRefuse(`Le compte ${ligne.compte} de l’écriture ${ecriture.numero} n’a pas d’intitulé.`);
    }
    if (montant(ligne.debit, ecriture) > 0 === montant(ligne.credit, ecriture) > 0) {
      throw new ExportRefuse(`Chaque ligne de l’écriture ${ecriture.numero} doit avoir un débit ou un crédit.`);
    }
  }
  const debit = sommer(ecriture.lignes.map((l) => montant(l.debit, ecriture)));
  const credit = sommer(ecriture.lignes.map((l) => montant(l.credit, ecriture)));
  if (debit !== credit) throw new ExportRefuse(`L’écriture ${ecriture.numero} n’est pas équilibrée.`);
}

function ligneFEC(ecriture, ligne, entreprise) {
  const auxiliaire = auxiliaireDe(ligne, ecriture);
  const lettree = texte(ligne.lettrage) !== "" && Boolean(ligne.dateLettrage);
  const devise = ligne.devise && texte(ligne.devise.code) !== "" && Number.isSafeInteger(ligne.devise.montant);
  return [
    ecriture.journal,
    entreprise.journaux[ecriture.journal],
    ecriture.numero,
    formaterAAAAMMJJ(ecriture.date),
    ligne.compte,
    entreprise.comptes[ligne.compte],
    auxiliaire?.numero,
    auxiliaire?.libelle,
    texte(ecriture.piece?.ref) || `${ecriture.journal}-${ecriture.numero}`,
    formaterAAAAMMJJ(ecriture.piece?.date ?? ecriture.date),
    ligne.libelle ?? ecriture.libelle,
    formaterDecimal(ligne.debit ?? 0),
    formaterDecimal(ligne.credit ?? 0),
    lettree ? ligne.lettrage : "",
    lettree ? formaterAAAAMMJJ(ligne.dateLettrage) : "",
    formaterAAAAMMJJ(ecriture.validation),
    devise ? formaterDecimal(ligne.devise.montant) : "",
    devise ? ligne.devise.code : "",
  ]
    .map(texte)
    .join(SEPARATEUR);
}

// In place: by number when every number is a rank of the sequence, which must then run on from
// its first value without a gap; otherwise by validation date then entry date. Array.prototype.sort
// is stable, so equal keys keep the given order.
function ordonner(ecritures, premier) {
  if (ecritures.every((e) => Number.isSafeInteger(rangDuNumero(e.numero)))) {
    ecritures.sort((a, b) => rangDuNumero(a.numero) - rangDuNumero(b.numero));
    ecritures.forEach((e, i) => {
      const attendu = i === 0 ? premier : rangDuNumero(ecritures[i - 1].numero) + 1;
      if (rangDuNumero(e.numero) === attendu - 1) {
        throw new ExportRefuse(`Le numéro ${e.numero} est porté par deux écritures de l’exercice.`);
      }
      if (rangDuNumero(e.numero) !== attendu) {
        throw new ExportRefuse(
          `La numérotation de l’exercice n’est pas continue : il manque l’écriture n° ${formaterNumero(attendu)}.`,
        );
      }
    });
    return;
  }
  const cle = (e) => `${e.validation} ${e.date}`;
  ecritures.sort((a, b) => (cle(a) < cle(b) ? -1 : cle(a) > cle(b) ? 1 : 0));
}

export function nomFichierFEC(siren, exercice) {
  return `${normaliserIdentifiant(siren)}FEC${formaterAAAAMMJJ(exercice.cloture)}.txt`;
}

// Returns { nom, texte, octets } (octets: the text in ISO 8859-15, as the file is written) or throws ExportRefuse with a French sentence naming the faulty entry.
export function exporterFEC(entreprise, exercice) {
  if (!sirenValide(entreprise.siren)) throw new ExportRefuse("Le numéro SIREN de l’entreprise est invalide.");
  const precedent = exercicePrecedent({ exercices: entreprise.exercices ?? [] }, exercice);
  if (precedent !== null && !precedent.clos) {
    throw new ExportRefuse(
      `Clôturez d’abord l’exercice qui se termine le ${formaterDateFrancaise(precedent.cloture)} : ` +
        "ses à-nouveaux sont la première écriture de ce FEC.",
    );
  }
  // The entry that brings the charge and income accounts into the result is left out, as the
  // law asks: the file's classes 6 and 7 must show the year's result. It is the year's last number.
  const retenues = entreprise.ecritures.filter(
    (e) => e.date >= exercice.debut && e.date <= exercice.cloture && e.nature !== NATURE_RESULTAT,
  );
  for (const ecriture of retenues) verifierEcriture(ecriture, entreprise);
  // Number 1 of a year that follows another is its opening entry's; a closing that left no balance
  // to carry forward wrote none, and the year then starts at 2.
  const sansANouveaux = precedent !== null && !retenues.some((e) => e.numero === NUMERO_A_NOUVEAUX);
  ordonner(retenues, sansANouveaux ? 2 : 1);
  const lignes = [COLONNES_FEC.join(SEPARATEUR)];
  for (const ecriture of retenues) {
    for (const ligne of ecriture.lignes) lignes.push(ligneFEC(ecriture, ligne, entreprise));
  }
  const texte = lignes.join(FIN_DE_LIGNE) + FIN_DE_LIGNE;
  return { nom: nomFichierFEC(entreprise.siren, exercice), texte, octets: versLatin9(texte) };
}
