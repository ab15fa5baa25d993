// A question asked before an action that cannot be undone, in a modal <dialog>: the focus goes
// to the safe answer, Escape answers no, and the focus comes back where it was.

import { el } from "./dom.js";

let compteur = 0;

// Resolves true when the user confirms. `texte` may be one sentence or a list of them.
export function confirmer({ titre, texte, oui, non = "Annuler", danger = false }) {
  compteur += 1;
  const idTitre = `confirmation-titre-${compteur}`;
  const idTexte = `confirmation-texte-${compteur}`;
  const retour = document.activeElement;
  const boutonNon = el("button", { type: "button", class: "secondaire", autofocus: true }, non);
  const boutonOui = el("button", { type: "button", class: danger ? "danger" : undefined }, oui);
  const dialogue = el(
    "dialog",
    { class: "confirmation", "aria-labelledby": idTitre, "aria-describedby": idTexte },
    el("h2", { id: idTitre }, titre),
    el(
      "div",
      { id: idTexte },
      [texte].flat().map((phrase) => el("p", {}, phrase)),
    ),
    el("div", { class: "actions" }, boutonNon, boutonOui),
  );
  document.body.append(dialogue);
  return new Promise((resolu) => {
    boutonNon.addEventListener("click", () => dialogue.close("non"));
    boutonOui.addEventListener("click", () => dialogue.close("oui"));
    dialogue.addEventListener("close", () => {
      dialogue.remove();
      if (retour instanceof HTMLElement && retour.isConnected) retour.focus();
      resolu(dialogue.returnValue === "oui");
    });
    dialogue.showModal();
    boutonNon.focus();
  });
}
