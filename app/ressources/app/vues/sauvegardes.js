import { el, remplacer } from "../noyau/dom.js";

export function afficher(conteneur) {
  remplacer(conteneur, el("h1", {}, "sauvegardes"), el("p", {}, "À venir."));
}
