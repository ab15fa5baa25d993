// VAT splits. Rates are whole numbers of hundredths of a percent (2000 for 20 %, 550 for 5,5 %),
// so that every computation stays in integers.
//
// Rounding: the amount computed is rounded to the nearest cent, halves away from zero, and the
// third amount is always derived by addition or subtraction, so HT + TVA = TTC holds exactly.
// From HT: TVA = round(HT × taux), TTC = HT + TVA. From TTC: HT = round(TTC / (1 + taux)),
// TVA = TTC − HT. A summary applies the rate to the total base of each rate (not line by line), as
// an invoice states one VAT amount per rate; it may differ by a cent from the sum of line VATs.

import { ajouter, appliquerRapport, soustraire } from "./argent.js";

export const TAUX_FRANCE = Object.freeze([2000, 1000, 550, 210]);

const CENT_POUR_CENT = 10000;

function verifierTaux(taux) {
  if (!Number.isInteger(taux) || taux < 0 || taux > CENT_POUR_CENT) {
    throw new RangeError("Taux de TVA invalide.");
  }
}

export function ventilerDepuisHT(ht, taux) {
  verifierTaux(taux);
  const tva = appliquerRapport(ht, taux, CENT_POUR_CENT);
  return { taux, ht, tva, ttc: ajouter(ht, tva) };
}

export function ventilerDepuisTTC(ttc, taux) {
  verifierTaux(taux);
  const ht = appliquerRapport(ttc, CENT_POUR_CENT, CENT_POUR_CENT + taux);
  return { taux, ht, tva: soustraire(ttc, ht), ttc };
}

// lignes: [{taux, ht}] or [{taux, ttc}]; returns one split per rate, highest rate first, and the totals.
export function recapitulerParTaux(lignes) {
  const bases = new Map();
  for (const ligne of lignes) {
    verifierTaux(ligne.taux);
    const base = bases.get(ligne.taux) ?? { ht: 0, ttc: 0, depuisTTC: false };
    if (ligne.ht !== undefined) base.ht = ajouter(base.ht, ligne.ht);
    else {
      base.ttc = ajouter(base.ttc, ligne.ttc);
      base.depuisTTC = true;
    }
    bases.set(ligne.taux, base);
  }
  const parTaux = [...bases.entries()]
    .sort(([a], [b]) => b - a)
    .map(([taux, base]) => {
      if (!base.depuisTTC) return ventilerDepuisHT(base.ht, taux);
      if (base.ht !== 0) throw new RangeError("Un même taux mêle des montants HT et TTC.");
      return ventilerDepuisTTC(base.ttc, taux);
    });
  const somme = (cle) => parTaux.reduce((total, ligne) => ajouter(total, ligne[cle]), 0);
  return { parTaux, total: { ht: somme("ht"), tva: somme("tva"), ttc: somme("ttc") } };
}

// "20", "5,5 %", "5.5%", "2,10 %" → hundredths of a percent; null when not a rate.
export function lireTaux(texte) {
  const trouve = /^\s*(\d{1,3})(?:[.,](\d{1,2}))?\s*%?\s*$/.exec(String(texte));
  if (trouve === null) return null;
  const taux = Number(trouve[1]) * 100 + Number((trouve[2] ?? "").padEnd(2, "0"));
  return taux <= CENT_POUR_CENT ? taux : null;
}

// 550 → "5,5 %", 2000 → "20 %"
export function formaterTaux(taux) {
  verifierTaux(taux);
  const entiers = Math.trunc(taux / 100);
  const decimales = String(taux % 100)
    .padStart(2, "0")
    .replace(/0+$/, "");
  return `${entiers}${decimales ? `,${decimales}` : ""}\u00A0%`;
}
