import { el, remplacer } from "../noyau/dom.js";

export function afficher(conteneur) {
  remplacer(conteneur, el("h1", {}, "miseajour"), el("p", {}, "À venir."));
}
