// The section setting how many automatic backups are kept; older ones are then removed at once.

import { action, annoncer, champ, el } from "../core/dom.js";
import { elaguerSauvegardes } from "../core/sauvegarde-auto.js";
import { phraseGardees } from "../logic/sauvegardes.js";
import { GARDEES_MAX, GARDEES_MIN, bornerGardees, lireGardees } from "../logic/secours.js";

function champNombre(etat) {
  return el("input", {
    type: "number",
    id: "sauvegardes-gardees",
    min: GARDEES_MIN,
    max: GARDEES_MAX,
    step: 1,
    inputMode: "numeric",
    value: String(bornerGardees(etat.doc.reglages?.sauvegardesGardees)),
  });
}

async function enregistrer(vue, champGardees) {
  let nombre;
  try {
    nombre = lireGardees(champGardees.value);
  } catch (e) {
    champGardees.setAttribute("aria-invalid", "true");
    throw e;
  }
  await vue.etat.modifier((doc) => {
    doc.reglages ??= {};
    doc.reglages.sauvegardesGardees = nombre;
  });
  annoncer(phraseGardees(nombre));
  await elaguerSauvegardes(vue.etat);
  await vue.rafraichirListe();
}

// `vue` gives `etat` and `rafraichirListe`.
export function sectionGardees(vue) {
  const champGardees = champNombre(vue.etat);
  const bouton = el(
    "button",
    { type: "button", id: "sauvegardes-gardees-enregistrer", class: "secondaire" },
    "Enregistrer ce nombre",
  );
  const valider = async () => {
    // Enter pressed again in the field while the button works would start it a second time.
    if (bouton.disabled) return;
    champGardees.removeAttribute("aria-invalid");
    await action(bouton, () => enregistrer(vue, champGardees));
  };
  bouton.addEventListener("click", valider);
  champGardees.addEventListener("keydown", (evenement) => {
    if (evenement.key === "Enter") {
      evenement.preventDefault();
      valider();
    }
  });
  return el(
    "section",
    { "aria-labelledby": "sauvegardes-titre-gardees" },
    el("h2", { id: "sauvegardes-titre-gardees" }, "Sauvegardes automatiques gardées"),
    el(
      "div",
      { class: "sauvegardes-gardees" },
      champ(
        "Nombre de sauvegardes automatiques gardées",
        champGardees,
        `De ${GARDEES_MIN} à ${GARDEES_MAX}. Au-delà, les plus anciennes sont supprimées du dossier ; ` +
          "les copies d’avant une restauration ou une mise à jour sont toujours gardées.",
      ),
      bouton,
    ),
  );
}
