// Letters without their accents, for comparing what the user types or what was recognised with
// what is stored. No imports: the date reader needs it too.

const MARQUES = /[\u0300-\u036f]/g;

// "Électricité" → "Electricite": letters without their accents, case kept.
export function sansAccents(texte) {
  return String(texte).normalize("NFD").replace(MARQUES, "");
}
