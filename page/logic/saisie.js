// What the user types in the forms, read into the data's forms (cents, ISO dates) or refused
// with a sentence naming the field.

import { lireMontant } from "./argent.js";
import { lireDate } from "./dates.js";
import { formaterMontant } from "./formats.js";
import { SaisieRefusee } from "./refus.js";

// "12/03/2025", "12 mars 2025", "2025-03-12" → "2025-03-12".
export function lireDateSaisie(texte, quoi = "La date") {
  const t = String(texte ?? "").trim();
  if (t === "") throw new SaisieRefusee(`${quoi} est à indiquer (jj/mm/aaaa).`);
  const iso = lireDate(t);
  if (iso === null) throw new SaisieRefusee(`${quoi} « ${t} » n’est pas une date valable (jj/mm/aaaa).`);
  return iso;
}

// An amount in cents, refused when illegible or negative; "" gives `siVide` when it is given.
export function lireMontantSaisi(texte, quoi = "Le montant", siVide = undefined) {
  const t = String(texte ?? "").trim();
  if (t === "") {
    if (siVide !== undefined) return siVide;
    throw new SaisieRefusee(`${quoi} est à indiquer.`);
  }
  const centimes = lireMontant(t);
  if (centimes === null)
    throw new SaisieRefusee(`${quoi} « ${t} » n’est pas un montant lisible (par exemple 1 234,56).`);
  if (centimes < 0) throw new SaisieRefusee(`${quoi} doit être positif.`);
  return centimes;
}

// Amounts shown in a form field: "1234,50", without grouping nor symbol, as the user types them.
export function montantPourSaisie(centimes) {
  return centimes ? formaterMontant(centimes, { avecSymbole: false }).replace(/\u202F/g, "") : "";
}
