// Third-party sub-accounts: the supplier or customer that a line of a supplier (401x, 404x) or
// customer (411x) account concerns, as a number and a name. A line may name its own
// (`auxiliaire`); otherwise the entry's `tiers` is both, as matching groups lines by it, so that
// balances can be followed per third party (opening entries, matching, legal export).

const RACINES = Object.freeze(["401", "404", "411"]);

export function estCompteDeTiers(compte) {
  return RACINES.some((racine) => String(compte ?? "").startsWith(racine));
}

function texte(valeur) {
  return String(valeur ?? "")
    .replace(/\s+/g, " ")
    .trim();
}

// { numero, libelle } of the line's third party, or null when it has none.
export function auxiliaireDe(ligne, ecriture) {
  const propre = ligne.auxiliaire;
  if (typeof propre === "string" && texte(propre) !== "") {
    return { numero: texte(propre), libelle: texte(ecriture.tiers) || texte(propre) };
  }
  if (propre && texte(propre.numero) !== "") {
    return { numero: texte(propre.numero), libelle: texte(propre.libelle) || texte(propre.numero) };
  }
  if (!estCompteDeTiers(ligne.compte)) return null;
  const nom = texte(ecriture.tiers);
  return nom === "" ? null : { numero: nom, libelle: nom };
}
