// Long reports drawn a slice at a time, and copied whole before printing.

import { el } from "../core/dom.js";
import { formaterEntier } from "../logic/formats.js";

const imageSuivante = () =>
  new Promise((resolu) => {
    requestAnimationFrame(() => setTimeout(resolu, 0));
  });

// A long list drawn into `table` (before its foot) one slice at a time, with a button for the next
// slice. Before printing, a list not drawn whole is copied into tables that only print shows:
// built hidden, slice after slice between frames, they cost the screen no layout, whereas adding
// thousands of rows to the shown table would lay it out again at every slice. The copy stops,
// returning false, when the list is drawn again meanwhile.
export function parTranches({ table, taille, dessiner, unite, apresChaque = () => {} }) {
  let elements = [];
  let affiches = 0;
  let copie = null;
  const bouton = el("button", { type: "button", class: "secondaire" }, "Afficher plus");
  const reste = el("span");
  const suite = (combien) => {
    const fin = Math.min(elements.length, affiches + combien);
    const fragment = document.createDocumentFragment();
    dessiner(fragment, elements, affiches, fin);
    table.tFoot.before(fragment);
    affiches = fin;
    zonePlus.hidden = affiches >= elements.length;
    reste.textContent = `${formaterEntier(affiches)} ${unite} sur ${formaterEntier(elements.length)} sont affichées.`;
    apresChaque(affiches, elements.length);
  };
  const zonePlus = el("div", { class: "rapports-plus pas-imprime" }, bouton, reste);
  const oublierCopie = () => {
    copie?.remove();
    copie = null;
    table.parentElement.classList.remove("ecran-seul");
  };
  const tableVide = () => {
    const vide = table.cloneNode(false);
    vide.removeAttribute("id");
    delete vide.dataset.lignes;
    for (const partie of table.children)
      if (partie.localName === "colgroup" || partie.localName === "thead") vide.append(partie.cloneNode(true));
    return vide;
  };
  bouton.addEventListener("click", () => suite(taille));
  return {
    zonePlus,
    recommencer(liste) {
      oublierCopie();
      elements = liste;
      affiches = 0;
      suite(taille);
    },
    async preparerImpression(progression) {
      oublierCopie();
      const liste = elements;
      if (affiches >= liste.length) return true;
      const nouvelle = el("div", { class: "impression-seule" });
      for (let debut = 0; debut < liste.length; debut += taille * 4) {
        const fin = Math.min(liste.length, debut + taille * 4);
        const partie = tableVide();
        const fragment = document.createDocumentFragment();
        dessiner(fragment, liste, debut, fin);
        partie.append(fragment);
        if (fin === liste.length) partie.append(table.tFoot.cloneNode(true));
        nouvelle.append(partie);
        progression(fin, liste.length);
        await imageSuivante();
        if (elements !== liste || !table.isConnected) return false;
      }
      copie = nouvelle;
      table.parentElement.after(copie);
      table.parentElement.classList.add("ecran-seul");
      return true;
    },
  };
}
