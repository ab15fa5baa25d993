// Updates: the installed version, the check for a newer one and its installation. The native
// side restarts the application by itself once the new version is in place.

import { dateLocaleIso } from "../logic/dates.js";
import { lireVerification, phraseFraicheur, phraseInstallation } from "../logic/miseajour.js";
import { action, annoncer, el, remplacer } from "../core/dom.js";
import { appeler } from "../core/pont.js";

// The installed version: from the bundle (version.json, written by the build), then from each
// check's reply; kept for the whole run.
let versionInstallee = "";
const versionDuPaquet = fetch("version.json")
  .then((r) => (r.ok ? r.json() : {}))
  .then((v) => {
    versionInstallee ||= typeof v.versionCourte === "string" ? v.versionCourte : "";
  })
  .catch(() => {});
let installationEnCours = false;

export function afficher(conteneur, { etat }) {
  let actif = true;
  const version = el("p", { id: "miseajour-version" });
  const boutonRechercher = el("button", { type: "button", id: "miseajour-rechercher" }, "Rechercher une mise à jour");
  const resultat = el("div", { id: "miseajour-resultat", "aria-live": "polite" });
  const fraicheur = el("p", { id: "miseajour-fraicheur", class: "erreur", role: "status", hidden: true });

  function dessinerVersion() {
    version.textContent = versionInstallee
      ? `Version installée : ${versionInstallee}.`
      : "La version installée n’est pas connue.";
  }

  // Said before any check, and again after each one, whether it succeeded or not.
  async function dessinerFraicheur() {
    let etatMaj;
    try {
      etatMaj = await appeler("majEtat");
    } catch {
      return; // updates not ready: the check's own error says so
    }
    if (!actif) return;
    const phrase = phraseFraicheur(etatMaj?.derniereVerification, dateLocaleIso());
    fraicheur.textContent = phrase;
    fraicheur.hidden = phrase === "";
  }

  function offre({ version: proposee, date, notes, taille }) {
    const boutonInstaller = el("button", { type: "button", id: "miseajour-installer" }, "Installer");
    const avancement = el("p", { id: "miseajour-installation", role: "status", hidden: true });
    boutonInstaller.addEventListener("click", () => installer(boutonInstaller, avancement, proposee));
    return el(
      "section",
      { id: "miseajour-offre", "aria-labelledby": "miseajour-titre-offre" },
      el("h2", { id: "miseajour-titre-offre" }, `La version ${proposee} est disponible`),
      el(
        "dl",
        { class: "miseajour-details" },
        date ? [el("dt", {}, "Publiée le"), el("dd", {}, date)] : null,
        taille ? [el("dt", {}, "Taille du téléchargement"), el("dd", {}, taille)] : null,
      ),
      notes ? [el("h3", {}, "Nouveautés"), el("p", { class: "miseajour-notes" }, notes)] : null,
      el("p", {}, "Vos données sont copiées avant l’installation ; Tessane redémarre ensuite tout seul."),
      el("div", { class: "actions" }, boutonInstaller),
      avancement,
    );
  }

  async function installer(bouton, avancement, proposee) {
    if (installationEnCours) return;
    installationEnCours = true;
    boutonRechercher.disabled = true;
    avancement.className = "";
    avancement.hidden = false;
    avancement.textContent = "Enregistrement des dernières modifications…";
    const reponse = await action(bouton, async () => {
      bouton.textContent = "Installation…";
      try {
        // The new version starts from the data file: every change must be in it first.
        await etat.file.attendre();
        if (etat.file.modifie) await etat.file.demander();
        avancement.textContent = `Installation de la version ${proposee}… Téléchargement et vérification peuvent prendre quelques minutes.`;
        return await appeler("majInstaller", { version: proposee });
      } finally {
        bouton.textContent = "Installer";
      }
    });
    installationEnCours = false;
    if (!actif) return;
    if (reponse === undefined) {
      avancement.hidden = true;
      boutonRechercher.disabled = false;
      return;
    }
    bouton.disabled = true;
    avancement.className = "succes";
    avancement.textContent = phraseInstallation(reponse);
    annoncer(avancement.textContent);
  }

  boutonRechercher.addEventListener("click", () =>
    action(boutonRechercher, async () => {
      remplacer(resultat, el("p", {}, "Recherche en cours…"));
      let reponse;
      try {
        reponse = await appeler("majVerifier");
      } finally {
        if (actif) remplacer(resultat);
        dessinerFraicheur();
      }
      if (!actif) return;
      const { aJour, installee, offre: proposee } = lireVerification(reponse);
      if (installee) versionInstallee = installee;
      dessinerVersion();
      if (aJour) {
        remplacer(resultat, el("p", { class: "succes" }, "Tessane est à jour."));
        annoncer("Tessane est à jour.");
      } else {
        remplacer(resultat, offre(proposee));
        annoncer(`La version ${proposee.version} est disponible.`);
      }
    }),
  );

  remplacer(
    conteneur,
    el("h1", {}, "Mise à jour"),
    el(
      "section",
      { "aria-labelledby": "miseajour-titre" },
      el("h2", { id: "miseajour-titre" }, "Version de Tessane"),
      version,
      fraicheur,
      el("div", { class: "actions" }, boutonRechercher),
      resultat,
    ),
  );
  dessinerVersion();
  dessinerFraicheur();
  versionDuPaquet.then(() => {
    if (actif) dessinerVersion();
  });
  if (installationEnCours) boutonRechercher.disabled = true;

  return () => {
    actif = false;
  };
}
