// Money as a whole number of cents.
//
// Cents are plain safe integers (Number), not BigInt: the data text is JSON, which has no BigInt,
// and the largest safe integer (about 90 000 billion euros in cents) is far beyond any company's
// accounts. Every operation checks that its result is still a safe integer and throws otherwise,
// so precision is never lost silently. No floating-point value ever enters a computation: amounts
// are read from text digit by digit and ratios are applied in BigInt before rounding.

const ESPACES = "[ \\u00A0\\u202F\\u2009']";
const MOINS = /^[-\u2212\u2013]/;

export class MontantInvalide extends Error {}

// Throws unless `centimes` is a safe integer: no computation may lose precision silently.
export function verifierCentimes(centimes) {
  if (!Number.isSafeInteger(centimes)) {
    throw new MontantInvalide("Montant hors des limites permises.");
  }
  return centimes;
}

// Digits with an optional grouping character `g` (thousands) and an optional decimal part after `d`.
function motifCorps(g, d) {
  const groupes = g === null ? "\\d+" : `\\d{1,3}(?:${g}\\d{3})+|\\d+`;
  const decimales = d === null ? "" : `(?:${d}(\\d{1,2}))?`;
  return new RegExp(`^(${groupes})${decimales}$`);
}

const LECTURES = [
  { g: null, d: "," },
  { g: null, d: "\\." },
  { g: ESPACES, d: "," },
  { g: ESPACES, d: "\\." },
  { g: "\\.", d: "," },
  { g: ",", d: "\\." },
].map(({ g, d }) => ({ motif: motifCorps(g, d), groupement: g }));

// Reads an amount as written on an invoice or typed by the user: "1 234,56 €" (ordinary, no-break
// or narrow no-break spaces), "1234.56", "1.234,56", "-12,50", "−12,50", "(12,50)", "12,50-",
// "EUR 12". Returns the cents, or null when the text is not one amount. A single "." or "," followed
// by exactly three digits ("1.234") could be thousands or decimals: it is refused rather than guessed.
export function lireMontant(texte) {
  if (typeof texte !== "string") return null;
  let reste = texte
    .trim()
    .replace(/^(€|EUR)\s*/i, "")
    .replace(/\s*(€|EUR|euros?)$/i, "")
    .trim();
  let negatif = false;
  if (/^\(.*\)$/.test(reste)) {
    negatif = true;
    reste = reste.slice(1, -1).trim();
  }
  if (MOINS.test(reste)) {
    negatif = !negatif;
    reste = reste.slice(1).trim();
  } else if (/^\+/.test(reste)) reste = reste.slice(1).trim();
  else if (/[-\u2212]$/.test(reste)) {
    negatif = !negatif;
    reste = reste.slice(0, -1).trim();
  }
  reste = reste.replace(/^(€|EUR)\s*/i, "").replace(/\s*(€|EUR)$/i, "");
  for (const { motif, groupement } of LECTURES) {
    const trouve = motif.exec(reste);
    if (trouve === null) continue;
    const [, entiers, decimales] = trouve;
    const ambigu =
      decimales === undefined && (groupement === "\\." || groupement === ",") && entiers.split(/[.,]/).length === 2;
    if (ambigu) return null;
    const chiffres = entiers.replace(/\D/g, "") + (decimales ?? "").padEnd(2, "0");
    const valeur = Number(chiffres);
    if (!Number.isSafeInteger(valeur)) return null;
    return negatif && valeur !== 0 ? -valeur : valeur;
  }
  return null;
}

export function ajouter(a, b) {
  return verifierCentimes(verifierCentimes(a) + verifierCentimes(b));
}

export function soustraire(a, b) {
  return verifierCentimes(verifierCentimes(a) - verifierCentimes(b));
}

export function sommer(montants) {
  let total = 0;
  for (const montant of montants) total = ajouter(total, montant);
  return total;
}

// centimes × numerateur / denominateur, rounded to the nearest cent, halves away from zero
// (the usual commercial rounding: 0,125 € → 0,13 €; −0,125 € → −0,13 €).
export function appliquerRapport(centimes, numerateur, denominateur) {
  verifierCentimes(centimes);
  if (!Number.isSafeInteger(numerateur) || !Number.isSafeInteger(denominateur) || denominateur <= 0) {
    throw new MontantInvalide("Rapport invalide.");
  }
  const produit = BigInt(centimes) * BigInt(numerateur);
  const d = BigInt(denominateur);
  const absolu = produit < 0n ? -produit : produit;
  const arrondi = (2n * absolu + d) / (2n * d);
  if (arrondi > BigInt(Number.MAX_SAFE_INTEGER)) throw new MontantInvalide("Montant hors des limites permises.");
  return Number(produit < 0n ? -arrondi : arrondi);
}
