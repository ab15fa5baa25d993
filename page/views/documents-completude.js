// What is missing among the company's pieces: the purchases, sales and expenses without their
// document, and the documents that support no entry. Each list opens on request.

import { el, remplacer } from "../core/dom.js";
import {
  documentsSansEcriture,
  documentsSansFichier,
  ecrituresSansDocument,
  libelleEcriture,
  montantEcriture,
} from "../logic/completude.js";
import { NATURES } from "../logic/ecritures.js";
import { afficherDate, formaterEntier, formaterMontant } from "../logic/formats.js";
import { remplirParTranches } from "./documents-liste.js";

// A list that may be long is built only when the user opens it; `construire` gives its elements.
function repli(id, resume, construire) {
  const details = el("details", { id }, el("summary", {}, resume));
  details.addEventListener("toggle", () => {
    if (details.open && details.children.length === 1) details.append(...construire());
  });
  return details;
}

function entete(contenu, classe) {
  return el("th", { scope: "col", class: classe }, contenu);
}

// A table under `entetes` filled by slices, followed by its button for the next slice.
function tableParTranches(entetes, elements, ligne) {
  const corps = el("tbody");
  const suite = remplirParTranches(corps, elements, ligne);
  return [el("div", { class: "tableau" }, el("table", {}, el("thead", {}, el("tr", {}, entetes)), corps)), suite];
}

function tableSansDocument(ecritures) {
  const entetes = [entete("Écriture"), entete("Nature"), entete("Montant", "montant")];
  return tableParTranches(entetes, ecritures, (e) =>
    el(
      "tr",
      {},
      el("td", {}, libelleEcriture(e)),
      el("td", {}, NATURES[e.nature] ?? e.nature),
      el("td", { class: "montant" }, formaterMontant(montantEcriture(e))),
    ),
  );
}

function tableSansEcriture(documents, voir) {
  const entetes = [entete("Document"), entete("Ajouté le"), entete(el("span", { class: "invisible" }, "Action"))];
  return tableParTranches(entetes, documents, (doc) => {
    const bouton = el("button", { type: "button", class: "secondaire" }, `Voir ${doc.nom || "le document"}`);
    bouton.addEventListener("click", () => voir(bouton, doc));
    return el(
      "tr",
      {},
      el("td", {}, doc.nom || "(sans nom)"),
      el("td", {}, afficherDate(doc.ajout)),
      el("td", {}, bouton),
    );
  });
}

function tableSansFichier(documents) {
  const entetes = [entete("Document"), entete("Ajouté le")];
  return tableParTranches(entetes, documents, (doc) =>
    el("tr", {}, el("td", {}, doc.nom || "(sans nom)"), el("td", {}, afficherDate(doc.ajout))),
  );
}

// Documents recorded in the data whose file is gone from this computer: said first, since the
// entries they support are then justified on paper only.
function avertissementSansFichier(sansFichier) {
  if (sansFichier.length === 0) return null;
  return [
    el(
      "p",
      { class: "erreur", id: "documents-fichiers-manquants-phrase" },
      "Le fichier de certains documents manque sur cet ordinateur : restaurez une sauvegarde qui les contient, " +
        "ou ajoutez-les de nouveau.",
    ),
    repli("documents-sans-fichier", `Documents dont le fichier manque : ${formaterEntier(sansFichier.length)}`, () =>
      tableSansFichier(sansFichier),
    ),
  ];
}

// Every entry has its document recorded; said plainly only when every file is here too.
function toutJustifie(sansFichier) {
  return sansFichier.length === 0
    ? el("p", { class: "succes" }, "Chaque achat, vente ou dépense a son justificatif.")
    : el(
        "p",
        {},
        "Chaque achat, vente ou dépense a un justificatif enregistré, mais des fichiers manquent (ci-dessus).",
      );
}

const PHRASE_EN_ORDRE =
  "Tout est en ordre : chaque achat, vente ou dépense a son justificatif, et chaque document justifie une écriture.";

// `vue` gives `entreprise()`, `voir(bouton, doc)` and `presents`, the set of ids whose file is on
// this computer (null until known).
export function dessinerCompletude(zone, vue) {
  const sansDocument = ecrituresSansDocument(vue.entreprise());
  const sansEcriture = documentsSansEcriture(vue.entreprise());
  const sansFichier = vue.presents ? documentsSansFichier(vue.entreprise(), vue.presents) : [];
  const titre = el("h2", { id: "documents-titre-completude" }, "Pièces manquantes");
  if (sansDocument.length === 0 && sansEcriture.length === 0 && sansFichier.length === 0) {
    remplacer(zone, titre, el("p", { class: "succes" }, PHRASE_EN_ORDRE));
    return;
  }
  remplacer(
    zone,
    titre,
    avertissementSansFichier(sansFichier),
    el("p", {}, "Les achats, ventes et dépenses, validés ou en brouillon, doivent avoir leur justificatif."),
    sansDocument.length === 0
      ? toutJustifie(sansFichier)
      : repli(
          "documents-sans-justificatif",
          `Écritures sans justificatif : ${formaterEntier(sansDocument.length)}`,
          () => tableSansDocument(sansDocument),
        ),
    sansEcriture.length === 0
      ? el("p", { class: "succes" }, "Chaque document justifie au moins une écriture.")
      : repli(
          "documents-sans-ecriture",
          `Documents rattachés à aucune écriture : ${formaterEntier(sansEcriture.length)}`,
          () => tableSansEcriture(sansEcriture, vue.voir),
        ),
  );
}
