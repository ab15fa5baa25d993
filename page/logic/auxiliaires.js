// Third-party sub-accounts: the supplier or customer that a line of a 401x or 411x account
// concerns, as a code and a name. A line may name its own (`auxiliaire`); otherwise the entry's
// `tiers` gives it, so that balances can be followed per third party (opening entries, legal
// export).

const PREFIXES = Object.freeze([
  ["401", "F"],
  ["411", "C"],
]);

export function estCompteDeTiers(compte) {
  return PREFIXES.some(([racine]) => String(compte ?? "").startsWith(racine));
}

function texte(valeur) {
  return String(valeur ?? "")
    .replace(/\s+/g, " ")
    .trim();
}

// "Papeterie Martin" on 401 → "FPAPETERIEMARTIN": letters without accents and digits only,
// so that the code is the same however the name was spaced or accented.
export function codeTiers(compte, nom) {
  const prefixe = PREFIXES.find(([racine]) => compte.startsWith(racine))?.[1] ?? "T";
  const corps = texte(nom)
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toUpperCase()
    .replace(/[^A-Z0-9]/g, "");
  return corps === "" ? "" : `${prefixe}${corps}`.slice(0, 20);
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
  const numero = codeTiers(ligne.compte, nom);
  return numero === "" ? null : { numero, libelle: nom };
}
