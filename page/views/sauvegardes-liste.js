// The section of the backups available: the message line, the refresh button, and the list of
// backups, each with its restore and, for those the page wrote, its deletion.

import { confirmer } from "../core/confirmer.js";
import { action, annoncer, el, remplacer } from "../core/dom.js";
import { appeler } from "../core/pont.js";
import { sauvegarderMaintenant } from "../core/sauvegarde-auto.js";
import {
  phrasesDocumentsRestaures,
  precisionSauvegarde,
  texteRestauration,
  texteSuppressionSauvegarde,
} from "../logic/sauvegardes.js";
import {
  documentsASauvegarder,
  lireSauvegarde,
  nomAvantRestauration,
  nomsDocuments,
  preparerRestauration,
  resumerDonnees,
  trierSauvegardes,
} from "../logic/secours.js";

// The restored data's documents whose file is not on this computer, brought back from the backup
// folder: { phrases, complet }.
async function retablirDocuments(etat) {
  const documents = documentsASauvegarder(etat.doc);
  if (documents.length === 0) return { phrases: [], complet: true };
  try {
    const presents = new Set(await appeler("fichiersPresents", { ids: documents.map((d) => d.id) }));
    const absents = documents.filter((d) => !presents.has(d.id));
    if (absents.length === 0) return { phrases: [], complet: true };
    const bilan = await appeler("secoursFichiersRestaurer", { documents: absents });
    return {
      phrases: phrasesDocumentsRestaures({
        restaures: bilan.restaures,
        manquants: nomsDocuments(etat.doc, bilan.manquants),
        abimes: nomsDocuments(etat.doc, bilan.abimes),
      }),
      complet: bilan.manquants.length === 0 && bilan.abimes.length === 0,
    };
  } catch (e) {
    return { phrases: [`Les documents joints n’ont pas pu être rétablis : ${e.message}`], complet: false };
  }
}

// After a restore: the documents brought back, then the day's backup written again from the
// restored data when the folder is there and they hold a company. Returns the sentences to add to the restore's, and
// whether all went well.
async function apresRestauration(etat) {
  const { phrases, complet } = await retablirDocuments(etat);
  try {
    const aSauvegarder = (etat.doc.entreprises ?? []).length > 0;
    if (aSauvegarder && (await appeler("secoursEtat"))?.pret) await sauvegarderMaintenant(etat);
    return { phrases, complet };
  } catch (e) {
    return { phrases: [...phrases, `La sauvegarde du jour n’a pas pu être refaite : ${e.message}`], complet: false };
  }
}

async function restaurer(vue, bouton, d) {
  vue.dire("");
  const restaure = await action(bouton, async () =>
    lireSauvegarde(await appeler("secoursLire", { nom: d.nom, origine: d.origine })),
  );
  if (!restaure) return;
  const texte = texteRestauration(d, resumerDonnees(restaure));
  if (!(await confirmer({ titre: "Restaurer cette sauvegarde ?", texte, oui: "Restaurer", danger: true }))) return;
  // Nothing is replaced unless the current data have first been kept somewhere.
  const ou = await action(bouton, () =>
    appeler("secoursMettreDeCote", {
      nom: nomAvantRestauration(new Date()),
      texte: vue.etat.texteActuel(),
    }),
  );
  if (typeof ou !== "string") return;
  const miseDeCote = `Les données d’avant la restauration ont été mises de côté ${ou}.`;
  vue.dire(miseDeCote, "info");
  try {
    await vue.etat.remplacer(preparerRestauration(restaure, vue.etat.doc));
    const { phrases, complet } = await apresRestauration(vue.etat);
    vue.dire([`Sauvegarde restaurée : ${d.libelle}.`, ...phrases, miseDeCote].join(" "), complet ? "succes" : "erreur");
    annoncer("Sauvegarde restaurée.");
  } catch (e) {
    vue.dire(`${miseDeCote} Les données restaurées ne sont pas encore enregistrées : ${e.message}`, "erreur");
  }
  if (vue.actif) vue.rafraichir();
}

async function supprimer(vue, bouton, d) {
  vue.dire("");
  const texte = texteSuppressionSauvegarde(d, vue.nomDossier);
  if (!(await confirmer({ titre: "Supprimer cette sauvegarde ?", texte, oui: "Supprimer", danger: true }))) return;
  const fait = await action(bouton, async () => {
    await appeler("secoursSupprimer", { nom: d.nom });
    return true;
  });
  if (!fait || !vue.actif) return;
  vue.dire(`Sauvegarde supprimée : ${d.libelle}.`);
  await vue.rafraichirListe();
  vue.boutonActualiser.focus();
}

function boutonLigne(texte, idLibelle, quand) {
  const bouton = el("button", { type: "button", class: "secondaire", "aria-describedby": idLibelle }, texte);
  bouton.addEventListener("click", () => quand(bouton));
  return bouton;
}

function ligne(vue, d, index) {
  const idLibelle = `sauvegarde-${index}`;
  const boutonRestaurer = boutonLigne("Restaurer", idLibelle, (b) => restaurer(vue, b, d));
  const boutonSupprimer = d.supprimable ? boutonLigne("Supprimer", idLibelle, (b) => supprimer(vue, b, d)) : null;
  return el(
    "li",
    {},
    el(
      "div",
      { class: "sauvegardes-libelle" },
      el("strong", { id: idLibelle }, d.libelle),
      el("small", {}, precisionSauvegarde(d)),
    ),
    el("div", { class: "actions" }, boutonRestaurer, boutonSupprimer),
  );
}

function ligneMessage() {
  const message = el("p", { id: "sauvegardes-message", role: "status" });
  const dire = (texte, classe = "succes") => {
    message.className = classe;
    message.textContent = texte;
    message.hidden = texte === "";
  };
  return { message, dire };
}

// `vue` gives `etat`, `actif`, `nomDossier`, `demander` and `rafraichir`, and takes `dire`,
// `rafraichirListe` and `boutonActualiser`.
export function creerListe(vue) {
  const { message, dire } = ligneMessage();
  vue.dire = dire;
  const zoneListe = el("div", { id: "sauvegardes-liste" });
  const boutonActualiser = el(
    "button",
    { type: "button", id: "sauvegardes-actualiser", class: "secondaire" },
    "Actualiser la liste",
  );
  vue.boutonActualiser = boutonActualiser;
  boutonActualiser.addEventListener("click", () =>
    action(boutonActualiser, async () => {
      dire("");
      await vue.rafraichir();
    }),
  );

  vue.rafraichirListe = async () => {
    const lu = await vue.demander("secoursLister", zoneListe);
    if (!lu) return;
    const triees = trierSauvegardes(Array.isArray(lu.reponse) ? lu.reponse : []);
    if (triees.length === 0) {
      remplacer(zoneListe, el("p", {}, "Aucune sauvegarde pour l’instant."));
      return;
    }
    const fragment = document.createDocumentFragment();
    triees.forEach((d, i) => fragment.append(ligne(vue, d, i)));
    remplacer(zoneListe, el("ul", { class: "sauvegardes-liste" }, fragment));
  };

  return el(
    "section",
    { "aria-labelledby": "sauvegardes-titre-liste" },
    el("h2", { id: "sauvegardes-titre-liste" }, "Sauvegardes disponibles"),
    message,
    el("div", { class: "actions" }, boutonActualiser),
    zoneListe,
  );
}
