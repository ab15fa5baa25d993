// An electronic invoice's values as the received-invoice form takes them. The reading operation
// gives every amount and rate as the document's own decimal text ("1234.5", "20.00"); they are
// turned into cents and hundredths of a percent digit by digit, never through a floating-point
// number. Each value is marked as read from the electronic invoice, with no words behind it.

import { ajouter, sommer, soustraire, verifierCentimes } from "./argent.js";
import { normaliserIban } from "./identifiants.js";
import { tauxProbable } from "./saisie-facture.js";

const DECIMAL = /^\s*([+-]?)(\d+)(?:\.(\d*))?\s*$/;

// "1234.5" → 123450; beyond the cent, rounded half away from zero ("0.125" → 13), as invoices
// round. Null when the text is not a decimal number.
export function centimesExacts(texte) {
  const trouve = DECIMAL.exec(String(texte ?? ""));
  if (trouve === null) return null;
  const [, signe, entiers, decimales = ""] = trouve;
  let centimes = BigInt(entiers) * 100n + BigInt(decimales.slice(0, 2).padEnd(2, "0"));
  if (decimales.length > 2 && decimales[2] >= "5") centimes += 1n;
  const valeur = Number(centimes);
  return verifierCentimes(signe === "-" && valeur !== 0 ? -valeur : valeur);
}

// "20", "20.00", "5.5", "2.100" → hundredths of a percent; null when not a rate the page can hold
// exactly (a finer rate would be changed by rounding).
export function tauxEnCentiemes(texte) {
  const trouve = DECIMAL.exec(String(texte ?? ""));
  if (trouve === null || trouve[1] === "-") return null;
  const [, , entiers, decimales = ""] = trouve;
  if (/[1-9]/.test(decimales.slice(2))) return null;
  const taux = Number(entiers) * 100 + Number(decimales.slice(0, 2).padEnd(2, "0"));
  return taux <= 10000 ? taux : null;
}

const lu = (valeur) =>
  valeur === null || valeur === undefined || valeur === "" ? null : { valeur, mots: [], electronique: true };

// One line per rate: the form refuses a rate on two lines, so breakdowns of one rate (a standard
// and an exempt category both at 0 %) are added together.
function lignesParTaux(reponse, signe) {
  const parTaux = new Map();
  for (const entree of reponse.tvaParTaux ?? []) {
    const taux = tauxEnCentiemes(entree.taux ?? "0");
    const cle = taux ?? `?${entree.taux}`;
    const avant = parTaux.get(cle) ?? { taux, ht: 0, tva: 0 };
    parTaux.set(cle, {
      taux,
      ht: ajouter(avant.ht, signe * (centimesExacts(entree.base) ?? 0)),
      tva: ajouter(avant.tva, signe * (centimesExacts(entree.montant) ?? 0)),
    });
  }
  if (parTaux.size > 0) return [...parTaux.values()];
  // No breakdown: the invoice's totals make one line, at the rate they imply; the smallest
  // invoices give no VAT total, which is then what separates the two others.
  const ht = signe * (centimesExacts(reponse.totaux?.ht) ?? 0);
  const totalTva = centimesExacts(reponse.totaux?.tva);
  const ttc = centimesExacts(reponse.totaux?.ttc);
  const tva = totalTva !== null ? signe * totalTva : ttc !== null ? soustraire(signe * ttc, ht) : 0;
  return [{ taux: tva === 0 ? 0 : tauxProbable(ht, tva), ht, tva }];
}

// The reading the form takes, from the answer of the electronic-invoice operation:
//   { lu: { fournisseur: [lu], numero, date, ttc, iban, lignes: [{ taux, ht: lu, tva: lu }] },
//     avoir, siren, tvaFournisseur, echeance, format }
// where every `lu` is { valeur, mots: [], electronique: true } or null. A credit note's amounts are
// positive, booked the other way round; an invoice whose total is negative is a credit note too.
export function luDeFactureElectronique(reponse) {
  const ttcSigne = centimesExacts(reponse.totaux?.ttc) ?? null;
  const avoir = reponse.nature === "avoir" || (ttcSigne !== null && ttcSigne < 0);
  const signe = ttcSigne !== null && ttcSigne < 0 ? -1 : 1;
  const lignes = lignesParTaux(reponse, signe);
  const ttc = ttcSigne === null ? sommer(lignes.map((l) => ajouter(l.ht, l.tva))) : signe * ttcSigne;
  const vendeur = reponse.vendeur ?? {};
  const nom = String(vendeur.nom ?? "").trim();
  return {
    lu: {
      fournisseur: nom ? [lu(nom)] : [],
      numero: lu(reponse.numero),
      date: lu(reponse.date),
      ttc: lu(ttc),
      iban: lu(reponse.iban ? normaliserIban(reponse.iban) : null),
      lignes: lignes.map((l) => ({ taux: l.taux, ht: lu(l.ht), tva: lu(l.tva) })),
    },
    avoir,
    siren: vendeur.siren ?? null,
    tvaFournisseur: vendeur.tva ?? null,
    echeance: reponse.echeance ?? null,
    format: reponse.format,
  };
}
