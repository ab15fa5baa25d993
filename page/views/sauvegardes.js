// Backups: the chosen folder and its state, a backup on request, how many automatic backups to
// keep, and the list of backups with their restore and deletion.

import { ecrireDonnees } from "../logic/donnees.js";
import {
  GARDEES_MAX,
  GARDEES_MIN,
  bornerGardees,
  etatEnMots,
  lireGardees,
  lireSauvegarde,
  nomAutomatique,
  nomAvantRestauration,
  preparerRestauration,
  resumerDonnees,
  trierSauvegardes,
} from "../logic/secours.js";
import { confirmer } from "../core/confirmer.js";
import { action, annoncer, champ, el, remplacer } from "../core/dom.js";
import { appeler } from "../core/pont.js";
import {
  abonnerSauvegardeAuto,
  elaguerSauvegardes,
  etatSauvegardeAuto,
  revoirDossier,
  sauvegarderSiBesoin,
} from "../core/sauvegarde-auto.js";
import { dateLocaleIso } from "../logic/dates.js";
import { formaterHeure } from "../logic/formats.js";

export function afficher(conteneur, { etat }) {
  let actif = true;
  let nomDossier = "";

  const zoneEtat = el("div", { id: "sauvegardes-etat" });
  const zoneAuto = el("div", { id: "sauvegardes-auto", "aria-live": "polite" });
  const boutonChoisir = el(
    "button",
    { type: "button", id: "sauvegardes-choisir", class: "secondaire" },
    "Choisir le dossier…",
  );
  const boutonMaintenant = el("button", { type: "button", id: "sauvegardes-maintenant" }, "Sauvegarder maintenant");
  const champGardees = el("input", {
    type: "number",
    id: "sauvegardes-gardees",
    min: GARDEES_MIN,
    max: GARDEES_MAX,
    step: 1,
    inputMode: "numeric",
    value: String(bornerGardees(etat.doc.reglages?.sauvegardesGardees)),
  });
  const boutonGardees = el(
    "button",
    { type: "button", id: "sauvegardes-gardees-enregistrer", class: "secondaire" },
    "Enregistrer ce nombre",
  );
  const message = el("p", { id: "sauvegardes-message", role: "status" });
  const boutonActualiser = el(
    "button",
    { type: "button", id: "sauvegardes-actualiser", class: "secondaire" },
    "Actualiser la liste",
  );
  const zoneListe = el("div", { id: "sauvegardes-liste" });

  remplacer(
    conteneur,
    el("h1", {}, "Sauvegardes"),
    el(
      "p",
      {},
      "Chaque jour, une sauvegarde automatique de toutes vos données est faite dans le dossier que vous choisissez, " +
        "de préférence sur une clé USB ou un disque à part : ainsi, une panne de cet ordinateur ne fait rien perdre.",
    ),
    el(
      "section",
      { "aria-labelledby": "sauvegardes-titre-dossier" },
      el("h2", { id: "sauvegardes-titre-dossier" }, "Dossier des sauvegardes"),
      zoneEtat,
      zoneAuto,
      el("div", { class: "actions" }, boutonChoisir, boutonMaintenant),
    ),
    el(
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
        boutonGardees,
      ),
    ),
    el(
      "section",
      { "aria-labelledby": "sauvegardes-titre-liste" },
      el("h2", { id: "sauvegardes-titre-liste" }, "Sauvegardes disponibles"),
      message,
      el("div", { class: "actions" }, boutonActualiser),
      zoneListe,
    ),
  );

  function dire(texte, classe = "succes") {
    message.className = classe;
    message.textContent = texte;
    message.hidden = texte === "";
  }

  // The reply for a section, or nothing when the view has gone or the question failed, the
  // failure then shown in the section.
  async function demander(op, zone) {
    try {
      const reponse = await appeler(op);
      return actif ? { reponse } : null;
    } catch (e) {
      if (actif) remplacer(zone, el("p", { class: "erreur", role: "alert" }, e.message));
      return null;
    }
  }

  async function rafraichirEtat() {
    const lu = await demander("secoursEtat", zoneEtat);
    if (!lu) return;
    const rapport = lu.reponse;
    nomDossier = rapport?.nom ?? "";
    if (rapport?.pret) revoirDossier();
    const mots = etatEnMots(rapport, {
      derniere: etat.doc.reglages?.derniereSauvegarde ?? "",
      aujourdhui: dateLocaleIso(new Date()),
    });
    remplacer(
      zoneEtat,
      el(
        "div",
        { class: mots.alerte ? "sauvegardes-alerte" : "info" },
        mots.phrases.map((phrase) => el("p", {}, phrase)),
      ),
    );
    boutonChoisir.textContent = rapport?.choisi ? "Choisir un autre dossier…" : "Choisir le dossier…";
  }

  function dessinerAuto() {
    const { enCours, erreur, reussite } = etatSauvegardeAuto();
    remplacer(
      zoneAuto,
      enCours ? el("p", {}, "Sauvegarde automatique en cours…") : null,
      !enCours && reussite && !erreur
        ? el(
            "p",
            { class: "succes" },
            `Sauvegarde automatique faite à ${formaterHeure(reussite.moment)} : ${reussite.nom}.`,
          )
        : null,
      erreur
        ? el(
            "p",
            { class: "erreur" },
            `La dernière sauvegarde automatique a échoué (à ${formaterHeure(erreur.moment)}) : ${erreur.message}`,
          )
        : null,
    );
  }

  function ligne(d, index) {
    const idLibelle = `sauvegarde-${index}`;
    const boutonRestaurer = el(
      "button",
      { type: "button", class: "secondaire", "aria-describedby": idLibelle },
      "Restaurer",
    );
    boutonRestaurer.addEventListener("click", () => restaurer(boutonRestaurer, d));
    let boutonSupprimer = null;
    if (d.supprimable) {
      boutonSupprimer = el(
        "button",
        { type: "button", class: "secondaire", "aria-describedby": idLibelle },
        "Supprimer",
      );
      boutonSupprimer.addEventListener("click", () => supprimer(boutonSupprimer, d));
    }
    return el(
      "li",
      {},
      el(
        "div",
        { class: "sauvegardes-libelle" },
        el("strong", { id: idLibelle }, d.libelle),
        el("small", {}, [d.emplacement, d.nom].filter(Boolean).join(" · ")),
      ),
      el("div", { class: "actions" }, boutonRestaurer, boutonSupprimer),
    );
  }

  async function rafraichirListe() {
    const lu = await demander("secoursLister", zoneListe);
    if (!lu) return;
    const liste = lu.reponse;
    const triees = trierSauvegardes(Array.isArray(liste) ? liste : []);
    if (triees.length === 0) {
      remplacer(zoneListe, el("p", {}, "Aucune sauvegarde pour l’instant."));
      return;
    }
    const fragment = document.createDocumentFragment();
    triees.forEach((d, i) => fragment.append(ligne(d, i)));
    remplacer(zoneListe, el("ul", { class: "sauvegardes-liste" }, fragment));
  }

  function rafraichir() {
    return Promise.all([rafraichirEtat(), rafraichirListe()]);
  }

  async function restaurer(bouton, d) {
    dire("");
    const restaure = await action(bouton, async () =>
      lireSauvegarde(await appeler("secoursLire", { nom: d.nom, origine: d.origine })),
    );
    if (!restaure) return;
    const accord = await confirmer({
      titre: "Restaurer cette sauvegarde ?",
      texte: [
        `«\u00A0${d.libelle}\u00A0» contient ${resumerDonnees(restaure)}.`,
        "Vos données actuelles seront d’abord mises de côté, puis remplacées par celles de cette sauvegarde.",
      ],
      oui: "Restaurer",
      danger: true,
    });
    if (!accord) return;
    // Nothing is replaced unless the current data have first been kept somewhere.
    const ou = await action(bouton, () =>
      appeler("secoursMettreDeCote", {
        nom: nomAvantRestauration(new Date()),
        texte: etat.texteActuel(),
      }),
    );
    if (typeof ou !== "string") return;
    const miseDeCote = `Les données d’avant la restauration ont été mises de côté ${ou}.`;
    dire(miseDeCote, "info");
    try {
      await etat.remplacer(preparerRestauration(restaure, etat.doc));
      dire(`Sauvegarde restaurée : ${d.libelle}. ${miseDeCote}`);
      annoncer("Sauvegarde restaurée.");
    } catch (e) {
      dire(`${miseDeCote} Les données restaurées ne sont pas encore enregistrées : ${e.message}`, "erreur");
    }
    if (actif) rafraichir();
  }

  async function supprimer(bouton, d) {
    dire("");
    const accord = await confirmer({
      titre: "Supprimer cette sauvegarde ?",
      texte: [
        `«\u00A0${d.libelle}\u00A0» (${d.nom}) sera supprimée du dossier${nomDossier ? ` «\u00A0${nomDossier}\u00A0»` : ""}.`,
        "Cette suppression est définitive.",
      ],
      oui: "Supprimer",
      danger: true,
    });
    if (!accord) return;
    const fait = await action(bouton, async () => {
      await appeler("secoursSupprimer", { nom: d.nom });
      return true;
    });
    if (!fait || !actif) return;
    dire(`Sauvegarde supprimée : ${d.libelle}.`);
    await rafraichirListe();
    boutonActualiser.focus();
  }

  boutonChoisir.addEventListener("click", () =>
    action(boutonChoisir, async () => {
      dire("");
      if (!(await appeler("secoursChoisir"))) return;
      revoirDossier();
      await rafraichir();
      annoncer("Dossier des sauvegardes choisi.");
      // The day's backup need not wait for the next change of the data.
      sauvegarderSiBesoin(etat);
    }),
  );

  boutonMaintenant.addEventListener("click", () =>
    action(boutonMaintenant, async () => {
      dire("");
      // The native side writes only its own names: a backup made now is today's backup, written
      // again with the data as they are now.
      if (etat.verrou) throw new Error(`${etat.verrou} Restaurez une sauvegarde pour continuer.`);
      const nom = nomAutomatique(new Date());
      await appeler("secoursEcrire", { nom, texte: ecrireDonnees(etat.doc) });
      if (etat.doc.reglages.derniereSauvegarde !== dateLocaleIso(new Date())) {
        etat
          .modifier((doc) => {
            doc.reglages.derniereSauvegarde = dateLocaleIso(new Date());
          })
          .catch(() => {});
      }
      dire(`Sauvegarde enregistrée${nomDossier ? ` dans «\u00A0${nomDossier}\u00A0»` : ""} : ${nom}.`);
      await rafraichirListe();
    }),
  );

  async function enregistrerGardees() {
    // Enter pressed again in the field while the button works would start it a second time.
    if (boutonGardees.disabled) return;
    champGardees.removeAttribute("aria-invalid");
    await action(boutonGardees, async () => {
      let nombre;
      try {
        nombre = lireGardees(champGardees.value);
      } catch (e) {
        champGardees.setAttribute("aria-invalid", "true");
        throw e;
      }
      await etat.modifier((doc) => {
        doc.reglages ??= {};
        doc.reglages.sauvegardesGardees = nombre;
      });
      annoncer(
        nombre === 1
          ? "Seule la dernière sauvegarde automatique sera gardée."
          : `Les ${nombre} dernières sauvegardes automatiques seront gardées.`,
      );
      await elaguerSauvegardes(etat);
      await rafraichirListe();
    });
  }
  boutonGardees.addEventListener("click", enregistrerGardees);
  champGardees.addEventListener("keydown", (evenement) => {
    if (evenement.key === "Enter") {
      evenement.preventDefault();
      enregistrerGardees();
    }
  });

  boutonActualiser.addEventListener("click", () =>
    action(boutonActualiser, async () => {
      dire("");
      await rafraichir();
    }),
  );

  let etaitEnCours = etatSauvegardeAuto().enCours;
  const desabonner = abonnerSauvegardeAuto(() => {
    if (!actif) return;
    dessinerAuto();
    const enCours = etatSauvegardeAuto().enCours;
    if (etaitEnCours && !enCours) rafraichir();
    etaitEnCours = enCours;
  });

  dire("");
  dessinerAuto();
  rafraichir();

  return () => {
    actif = false;
    desabonner();
  };
}
