import { el, remplacer } from "../noyau/dom.js";

export function afficher(conteneur) {
  remplacer(conteneur, el("h1", {}, "rapports"), el("p", {}, "À venir."));
}
