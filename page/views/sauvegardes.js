// Backups: the chosen folder and its state, a backup on request, how many automatic backups to
// keep, and the list of backups with their restore and deletion.

import { el, remplacer } from "../core/dom.js";
import { appeler } from "../core/pont.js";
import { abonnerSauvegardeAuto, etatSauvegardeAuto } from "../core/sauvegarde-auto.js";
import { creerDossier } from "./sauvegardes-dossier.js";
import { sectionGardees } from "./sauvegardes-gardees.js";
import { creerListe } from "./sauvegardes-liste.js";
import { texteIntroduction } from "../logic/sauvegardes.js";

// The promise that nothing is lost holds only while the last backup took every document.
function dessinerIntroduction(zone) {
  const fichiers = etatSauvegardeAuto().reussite?.fichiers;
  zone.textContent = texteIntroduction(fichiers?.manquants.length > 0 || fichiers?.abimes.length > 0);
}

// The reply for a section, or nothing when the view has gone or the question failed, the failure
// then shown in the section.
async function demander(vue, op, zone) {
  try {
    const reponse = await appeler(op);
    return vue.actif ? { reponse } : null;
  } catch (e) {
    if (vue.actif) remplacer(zone, el("p", { class: "erreur", role: "alert" }, e.message));
    return null;
  }
}

// When an automatic backup ends, the state and the list are read again.
function suivreSauvegardeAuto(vue, dossier, introduction) {
  let etaitEnCours = etatSauvegardeAuto().enCours;
  return abonnerSauvegardeAuto(() => {
    if (!vue.actif) return;
    dossier.dessinerAuto();
    dessinerIntroduction(introduction);
    const enCours = etatSauvegardeAuto().enCours;
    if (etaitEnCours && !enCours) vue.rafraichir();
    etaitEnCours = enCours;
  });
}

export function afficher(conteneur, { etat }) {
  const vue = { etat, actif: true, nomDossier: "" };
  vue.demander = (op, zone) => demander(vue, op, zone);
  const dossier = creerDossier(vue);
  const gardees = sectionGardees(vue);
  const liste = creerListe(vue);
  vue.rafraichir = () => Promise.all([dossier.rafraichirEtat(), vue.rafraichirListe()]);

  const introduction = el("p", { id: "sauvegardes-introduction" });
  dessinerIntroduction(introduction);
  remplacer(conteneur, el("h1", {}, "Sauvegardes"), introduction, dossier.section, gardees, liste);

  const desabonner = suivreSauvegardeAuto(vue, dossier, introduction);
  vue.dire("");
  dossier.dessinerAuto();
  vue.rafraichir();

  return () => {
    vue.actif = false;
    desabonner();
  };
}
