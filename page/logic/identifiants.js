// Identifiers: those the page gives to its own records, and the company and bank identifiers
// (SIREN, SIRET, intra-community VAT number, IBAN).

// Identifiers for entries, documents and companies: unique within the data, safe as attached-file
// identifiers (letters, digits and "-"). The time comes first so that two pages started at once
// still differ by their random part.
export function nouvelIdentifiant(prefixe) {
  const aleatoire = crypto.getRandomValues(new Uint32Array(2));
  return `${prefixe}-${Date.now().toString(36)}-${aleatoire[0].toString(36)}${aleatoire[1].toString(36)}`;
}

// Spaces of every kind, dots and hyphens, as people and invoices group the digits.
const SEPARATEURS = /[\s\u00A0\u202F.\-]/g;

// La Poste's establishments share one SIREN and do not follow the Luhn key: for them the sum of
// the SIRET's fourteen digits is a multiple of 5. Only its head office keeps the ordinary key.
const SIREN_LA_POSTE = "356000000";
const SIRET_SIEGE_LA_POSTE = "35600000000048";

export function normaliserIdentifiant(texte) {
  return String(texte).replace(SEPARATEURS, "").toUpperCase();
}

function luhnValide(chiffres) {
  let somme = 0;
  for (let i = 0; i < chiffres.length; i += 1) {
    let chiffre = Number(chiffres[chiffres.length - 1 - i]);
    if (i % 2 === 1) {
      chiffre *= 2;
      if (chiffre > 9) chiffre -= 9;
    }
    somme += chiffre;
  }
  return somme % 10 === 0;
}

export function sirenValide(texte) {
  const siren = normaliserIdentifiant(texte);
  return /^\d{9}$/.test(siren) && luhnValide(siren);
}

export function siretValide(texte) {
  const siret = normaliserIdentifiant(texte);
  if (!/^\d{14}$/.test(siret)) return false;
  if (!siret.startsWith(SIREN_LA_POSTE) || siret === SIRET_SIEGE_LA_POSTE) return luhnValide(siret);
  return [...siret].reduce((somme, c) => somme + Number(c), 0) % 5 === 0;
}

// "FR" + two-digit key + SIREN, the key being (12 + 3 × (SIREN mod 97)) mod 97.
export function numeroTvaIntracom(siren) {
  const s = normaliserIdentifiant(siren);
  if (!sirenValide(s)) return null;
  const cle = (12 + 3 * (Number(s) % 97)) % 97;
  return `FR${String(cle).padStart(2, "0")}${s}`;
}

// Lengths of the countries whose accounts French companies meet most; other countries are
// accepted from 15 to 34 characters, the limits of the format.
const LONGUEURS_IBAN = Object.freeze({
  FR: 27,
  MC: 27,
  IT: 27,
  DE: 22,
  GB: 22,
  BE: 16,
  NL: 18,
  LU: 20,
  CH: 21,
  ES: 24,
  PT: 25,
  AT: 20,
  IE: 22,
});

export function normaliserIban(texte) {
  return String(texte)
    .replace(/[\s\u00A0\u202F\-]/g, "")
    .toUpperCase();
}

// The remainder of the rearranged IBAN by 97, read a few digits at a time to stay in safe integers.
function reste97(iban) {
  const deplace = iban.slice(4) + iban.slice(0, 4);
  let reste = 0;
  for (const c of deplace) {
    const valeur = c >= "A" ? c.charCodeAt(0) - 55 : Number(c);
    reste = (reste * (valeur > 9 ? 100 : 10) + valeur) % 97;
  }
  return reste;
}

export function ibanValide(texte) {
  const iban = normaliserIban(texte);
  if (!/^[A-Z]{2}\d{2}[A-Z0-9]+$/.test(iban)) return false;
  const attendue = LONGUEURS_IBAN[iban.slice(0, 2)];
  const longueurValide = attendue === undefined ? iban.length >= 15 && iban.length <= 34 : iban.length === attendue;
  return longueurValide && reste97(iban) === 1;
}

// Groups of four, as printed on bank details: "FR76 3000 6000 0112 3456 7890 189".
export function formaterIban(texte) {
  return normaliserIban(texte).replace(/(.{4})(?=.)/g, "$1 ");
}
