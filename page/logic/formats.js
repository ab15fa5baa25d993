// Numbers, amounts, dates and times as the user reads them, in French typography: the one place
// where thousands are grouped, so that every screen and export writes them alike.

import { verifierCentimes } from "./argent.js";
import { deuxChiffres, formaterDateFrancaise } from "./dates.js";

// Narrow no-break space between thousands: "1234567" → "1 234 567".
function grouperMilliers(chiffres) {
  return chiffres.replace(/\B(?=(\d{3})+$)/g, "\u202F");
}

// A whole number with its thousands grouped: 12345 → "12 345".
export function formaterEntier(entiers) {
  return grouperMilliers(String(entiers));
}

// "1 écriture", "12 345 écritures": the noun takes an "s" from two on.
export function pluriel(n, mot) {
  return `${formaterEntier(n)} ${mot}${n > 1 ? "s" : ""}`;
}

function chiffres(centimes) {
  verifierCentimes(centimes);
  const absolu = String(Math.abs(centimes)).padStart(3, "0");
  return { signe: centimes < 0 ? "-" : "", entiers: absolu.slice(0, -2), decimales: absolu.slice(-2) };
}

// "1234,56": decimal comma, no grouping; the form of exported files.
export function formaterDecimal(centimes) {
  const { signe, entiers, decimales } = chiffres(centimes);
  return `${signe}${entiers},${decimales}`;
}

// "1 234,56 €": narrow no-break space between thousands, no-break space before the euro sign,
// and a true minus sign. Without the sign when `avecSymbole` is false.
export function formaterMontant(centimes, { avecSymbole = true } = {}) {
  const { signe, entiers, decimales } = chiffres(centimes);
  const texte = `${signe === "-" ? "\u2212" : ""}${grouperMilliers(entiers)},${decimales}`;
  return avecSymbole ? `${texte}\u00A0€` : texte;
}

// "2025-03-12" → "12/03/2025"; anything else is shown as it is rather than hidden.
export function afficherDate(iso) {
  try {
    return formaterDateFrancaise(iso);
  } catch {
    return String(iso ?? "");
  }
}

// The local time of a moment, "09:05".
export function formaterHeure(moment) {
  return `${deuxChiffres(moment.getHours())}:${deuxChiffres(moment.getMinutes())}`;
}
