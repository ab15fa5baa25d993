import { el, remplacer } from "../noyau/dom.js";

export function afficher(conteneur) {
  remplacer(conteneur, el("h1", {}, "facture"), el("p", {}, "À venir."));
}
