// Received invoices that are probably recorded already: the same supplier and invoice number,
// or the same supplier, date and amount, or the very same file already attached (its SHA-256,
// kept on the document record as `empreinte`). These are warnings: the user may go on.

import { formaterDateFrancaise } from "./dates.js";
import { cleFournisseur } from "./memoire.js";
import { formaterMontant } from "./formats.js";

const NATURES_FOURNISSEUR = new Set(["achat", "depense"]);

// "F-2025/118" and "f 2025 118" are the same number.
function cleNumero(numero) {
  return String(numero ?? "")
    .toUpperCase()
    .replace(/[^A-Z0-9]/g, "");
}

// The amount of a purchase is what it owes the supplier (or paid): all its credits.
function totalCredite(ecriture) {
  let total = 0;
  for (const ligne of ecriture.lignes ?? []) if (Number.isSafeInteger(ligne.credit)) total += ligne.credit;
  return total;
}

function dateDeFacture(ecriture) {
  return ecriture.piece?.date ?? ecriture.date;
}

function francaise(date) {
  try {
    return formaterDateFrancaise(date);
  } catch {
    return String(date ?? "");
  }
}

// "l’écriture n° 000012 du 12/03/2025", or "le brouillon du 12/03/2025".
export function designerEcriture(ecriture) {
  const jour = francaise(ecriture.date);
  return ecriture.numero ? `l’écriture n° ${ecriture.numero} du ${jour}` : `le brouillon du ${jour}`;
}

// facture = { fournisseur, numero, date, ttc, empreinte } (any may be missing). Returns the
// reasons to think it is a duplicate, each { motif, message, ecriture? , document? } with
// motif "numero", "date-montant" or "fichier"; an entry is named once, for its first reason.
export function doublonsProbables(entreprise, facture) {
  const resultats = [];
  const cle = cleFournisseur(facture.fournisseur);
  const numero = cleNumero(facture.numero);
  if (cle !== "") {
    for (const ecriture of entreprise.ecritures ?? []) {
      if (!NATURES_FOURNISSEUR.has(ecriture.nature) || cleFournisseur(ecriture.tiers) !== cle) continue;
      const tiers = ecriture.tiers;
      if (numero !== "" && cleNumero(ecriture.piece?.ref) === numero) {
        resultats.push({
          motif: "numero",
          ecriture,
          message: `La facture ${ecriture.piece.ref} de ${tiers} est déjà enregistrée : ${designerEcriture(ecriture)}.`,
        });
      } else if (
        facture.date &&
        dateDeFacture(ecriture) === facture.date &&
        Number.isSafeInteger(facture.ttc) &&
        totalCredite(ecriture) === facture.ttc
      ) {
        resultats.push({
          motif: "date-montant",
          ecriture,
          message:
            `Une facture de ${tiers} du ${francaise(facture.date)} pour ${formaterMontant(facture.ttc)} ` +
            `est déjà enregistrée : ${designerEcriture(ecriture)}.`,
        });
      }
    }
  }
  if (facture.empreinte) {
    for (const document of entreprise.documents ?? []) {
      if (document.empreinte !== facture.empreinte) continue;
      resultats.push({
        motif: "fichier",
        document,
        message: `Ce fichier est déjà joint au dossier, sous le nom « ${document.nom} », depuis le ${francaise(document.ajout)}.`,
      });
    }
  }
  return resultats;
}
