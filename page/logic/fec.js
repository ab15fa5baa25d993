// The legal export of the accounting entries: one text file, a header line and one line per
// entry line, 18 tab-separated columns, amounts with a decimal comma and no grouping, dates as
// AAAAMMJJ, lines ended by CR LF; named SirenFECAAAAMMJJ.txt after the closing date of the year.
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
//     journal: "AC", numero: "AC-0001", date: "2025-03-12",     entry date
//     validation: "2025-03-31",                                 date the entry became final
//     piece: { ref: "F-2025-118", date: "2025-03-10" },         date defaults to the entry date
//     libelle: "Papeterie Martin",                              default title of the lines
//     lignes: [{
//       compte: "401000", libelle?: "…",
//       debit?: cents, credit?: cents,                          positive integers, one of them
//       auxiliaire?: { numero: "FMARTIN", libelle: "Papeterie Martin" },
//       lettrage?: { code: "A", date: "2025-04-02" },
//       devise?: { montant: cents, code: "USD" },
//     }, …],
//   }
// Entries dated outside the year are left out; the others are listed by validation date, then
// entry date, keeping the given order among equals.

import { sommer } from "./argent.js";
import { formaterAAAAMMJJ, formaterDateFrancaise } from "./dates.js";
import { sirenValide, normaliserIdentifiant } from "./identifiants.js";
import { formaterDecimal } from "./formats.js";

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
  return [
    ecriture.journal,
    entreprise.journaux[ecriture.journal],
    ecriture.numero,
    formaterAAAAMMJJ(ecriture.date),
    ligne.compte,
    entreprise.comptes[ligne.compte],
    ligne.auxiliaire?.numero,
    ligne.auxiliaire?.libelle,
    ecriture.piece?.ref,
    formaterAAAAMMJJ(ecriture.piece?.date ?? ecriture.date),
    ligne.libelle ?? ecriture.libelle,
    formaterDecimal(ligne.debit ?? 0),
    formaterDecimal(ligne.credit ?? 0),
    ligne.lettrage?.code,
    ligne.lettrage ? formaterAAAAMMJJ(ligne.lettrage.date) : "",
    formaterAAAAMMJJ(ecriture.validation),
    ligne.devise ? formaterDecimal(ligne.devise.montant) : "",
    ligne.devise?.code,
  ]
    .map(texte)
    .join(SEPARATEUR);
}

export function nomFichierFEC(siren, exercice) {
  return `${normaliserIdentifiant(siren)}FEC${formaterAAAAMMJJ(exercice.cloture)}.txt`;
}

// Returns { nom, texte } or throws ExportRefuse with a French sentence naming the faulty entry.
export function exporterFEC(entreprise, exercice) {
  if (!sirenValide(entreprise.siren)) throw new ExportRefuse("Le numéro SIREN de l’entreprise est invalide.");
  const retenues = entreprise.ecritures.filter((e) => e.date >= exercice.debut && e.date <= exercice.cloture);
  for (const ecriture of retenues) verifierEcriture(ecriture, entreprise);
  const cle = (e) => `${e.validation} ${e.date}`;
  // Array.prototype.sort is stable, so equal keys keep the given order.
  retenues.sort((a, b) => (cle(a) < cle(b) ? -1 : cle(a) > cle(b) ? 1 : 0));
  const lignes = [COLONNES_FEC.join(SEPARATEUR)];
  for (const ecriture of retenues) {
    for (const ligne of ecriture.lignes) lignes.push(ligneFEC(ecriture, ligne, entreprise));
  }
  return { nom: nomFichierFEC(entreprise.siren, exercice), texte: lignes.join(FIN_DE_LIGNE) + FIN_DE_LIGNE };
}
