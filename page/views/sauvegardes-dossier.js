// The backup folder's section: its state in words, the automatic backup's news, and the buttons
// to choose the folder and to back up now.

import { action, annoncer, el, remplacer } from "../core/dom.js";
import { appeler } from "../core/pont.js";
import {
  etatSauvegardeAuto,
  revoirDossier,
  sauvegarderMaintenant as sauvegarderDuJour,
  sauvegarderSiBesoin,
} from "../core/sauvegarde-auto.js";
import { dateLocaleIso } from "../logic/dates.js";
import { BOUTON_REMPLACER, motsSauvegardeAuto, phraseEnregistree, texteBoutonChoisir } from "../logic/sauvegardes.js";
import { etatEnMots } from "../logic/secours.js";

function boutonChoisir(vue) {
  const bouton = el(
    "button",
    { type: "button", id: "sauvegardes-choisir", class: "secondaire" },
    "Choisir le dossier…",
  );
  bouton.addEventListener("click", () =>
    action(bouton, async () => {
      vue.dire("");
      if (!(await appeler("secoursChoisir"))) return;
      revoirDossier();
      await vue.rafraichir();
      annoncer("Dossier des sauvegardes choisi.");
      // The day's backup need not wait for the next change of the data.
      sauvegarderSiBesoin(vue.etat);
    }),
  );
  return bouton;
}

// The native side writes only its own names: a backup made now is today's backup, written again
// with the data as they are now, with their documents.
async function sauvegarderMaintenant(vue) {
  vue.dire("");
  const { nom } = await sauvegarderDuJour(vue.etat);
  vue.dire(phraseEnregistree(nom, vue.nomDossier));
  await vue.rafraichirListe();
}

function boutonMaintenant(vue) {
  const bouton = el("button", { type: "button", id: "sauvegardes-maintenant" }, "Sauvegarder maintenant");
  bouton.addEventListener("click", () => action(bouton, () => sauvegarderMaintenant(vue)));
  return bouton;
}

// `vue` gives `etat`, `dire`, `demander`, `rafraichir`, `rafraichirListe` and takes `nomDossier`.
export function creerDossier(vue) {
  const zoneEtat = el("div", { id: "sauvegardes-etat" });
  const zoneAuto = el("div", { id: "sauvegardes-auto", "aria-live": "polite" });
  const choisir = boutonChoisir(vue);
  const section = el(
    "section",
    { "aria-labelledby": "sauvegardes-titre-dossier" },
    el("h2", { id: "sauvegardes-titre-dossier" }, "Dossier des sauvegardes"),
    zoneEtat,
    zoneAuto,
    el("div", { class: "actions" }, choisir, boutonMaintenant(vue)),
  );

  async function rafraichirEtat() {
    const lu = await vue.demander("secoursEtat", zoneEtat);
    if (!lu) return;
    const rapport = lu.reponse;
    vue.nomDossier = rapport?.nom ?? "";
    if (rapport?.pret) revoirDossier();
    const mots = etatEnMots(rapport, {
      derniere: vue.etat.doc.reglages?.derniereSauvegarde ?? "",
      aujourdhui: dateLocaleIso(new Date()),
    });
    const phrases = mots.phrases.map((phrase) => el("p", {}, phrase));
    remplacer(zoneEtat, el("div", { class: mots.alerte ? "sauvegardes-alerte" : "info" }, phrases));
    choisir.textContent = texteBoutonChoisir(rapport?.choisi);
  }

  // A day's backup left in place gets its button to replace it anyway.
  function dessinerAuto() {
    const etatAuto = etatSauvegardeAuto();
    const lignes = motsSauvegardeAuto(etatAuto);
    const remplacerQuandMeme = etatAuto.refusee
      ? el("button", { type: "button", id: "sauvegardes-remplacer", class: "secondaire" }, BOUTON_REMPLACER)
      : null;
    remplacerQuandMeme?.addEventListener("click", () => action(remplacerQuandMeme, () => sauvegarderMaintenant(vue)));
    remplacer(
      zoneAuto,
      ...lignes.map(({ classe, texte }) => el("p", { class: classe }, texte)),
      remplacerQuandMeme && el("div", { class: "actions" }, remplacerQuandMeme),
    );
  }

  return { section, rafraichirEtat, dessinerAuto };
}
