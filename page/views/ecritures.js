// The company's entries: the list with its filter, the guided forms (purchase, sale, receipt,
// paid expense), the free double-entry form, which is also where drafts are edited, and the
// read-only view of a validated entry.
//   #ecritures                  the list
//   #ecritures?nouvelle=achat   a new entry of that nature ("libre" for free double entry)
//   #ecritures?id=…             one entry: editable while a draft, read-only once validated

import { el, remplacer } from "../core/dom.js";
import { formulaireGuide, GUIDEES } from "./ecritures-guidee.js";
import { sectionJustificatifs } from "./ecritures-justificatifs.js";
import { lecture } from "./ecritures-lecture.js";
import { formulaireLignes } from "./ecritures-libre.js";
import { liste } from "./ecritures-liste.js";

export function afficher(conteneur, { etat, parametres, naviguer }) {
  let actif = true;
  // A save that ends once the view has been left does not bring the user back to the list.
  const contexte = {
    etat,
    naviguer: (...cible) => {
      if (actif) naviguer(...cible);
    },
  };
  const entreprise = etat.entreprise();
  if (parametres.nouvelle === "libre") {
    remplacer(conteneur, formulaireLignes(contexte, null));
  } else if (Object.hasOwn(GUIDEES, parametres.nouvelle ?? "")) {
    remplacer(conteneur, formulaireGuide(contexte, parametres.nouvelle));
  } else if (parametres.id) {
    const ecriture = entreprise.ecritures.find((e) => e.id === parametres.id);
    if (!ecriture) {
      remplacer(
        conteneur,
        el("h1", {}, "Écriture introuvable"),
        el("p", { class: "erreur", role: "alert" }, "Cette écriture n’existe plus dans ce dossier."),
        el("a", { href: "#ecritures" }, "Retour à la liste"),
      );
    } else {
      remplacer(
        conteneur,
        ecriture.validation
          ? lecture(etat, ecriture)
          : [formulaireLignes(contexte, ecriture), sectionJustificatifs(etat, ecriture)],
      );
    }
  } else {
    const { noeuds, fermer } = liste(contexte);
    remplacer(conteneur, noeuds);
    return fermer;
  }
  return () => {
    actif = false;
  };
}
