// The views of the page, in the order of the navigation. Each module exports
// afficher(conteneur, contexte) and may return a function that tears the view down.
//   contexte = { etat, naviguer(id, parametres), parametres }
// `pourRegimes` limits a view to some company regimes.

export const VUES = Object.freeze([
  { id: "dossier", titre: "Dossier", module: "../views/dossier.js" },
  { id: "facture", titre: "Facture reçue", module: "../views/facture.js", avecEntreprise: true },
  { id: "ecritures", titre: "Écritures", module: "../views/ecritures.js", avecEntreprise: true },
  { id: "registres", titre: "Registres", module: "../views/registres.js", avecEntreprise: true, pourRegimes: ["micro"] },
  { id: "rapports", titre: "Rapports", module: "../views/rapports.js", avecEntreprise: true },
  { id: "documents", titre: "Documents", module: "../views/documents.js", avecEntreprise: true },
  { id: "sauvegardes", titre: "Sauvegardes", module: "../views/sauvegardes.js" },
  { id: "miseajour", titre: "Mise à jour", module: "../views/miseajour.js" },
]);

export function vueParId(id) {
  return VUES.find((v) => v.id === id) ?? VUES[0];
}

// "#facture?document=abc" → { id: "facture", parametres: { document: "abc" } }
export function lireAdresse(hash) {
  const [id, requete = ""] = hash.replace(/^#\/?/, "").split("?");
  return { id: id || VUES[0].id, parametres: Object.fromEntries(new URLSearchParams(requete)) };
}

export function ecrireAdresse(id, parametres = {}) {
  const requete = new URLSearchParams(parametres).toString();
  return `#${id}${requete ? `?${requete}` : ""}`;
}
