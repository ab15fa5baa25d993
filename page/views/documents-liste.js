// The table of the documents attached to the company, newest first, with the entries each one
// supports and its buttons to see or delete it.

import { el, remplacer } from "../core/dom.js";
import { libelleEcriture } from "../logic/completude.js";
import { tailleLisible, texteSuite, trierParAjout } from "../logic/documents.js";
import { genreDocument } from "../logic/fichiers.js";
import { afficherDate, formaterEntier } from "../logic/formats.js";

// Rows are put in a slice at a time: a table of thousands of rows takes seconds to lay out.
const TRANCHE = 200;

// Fills `corps` with the first rows of `elements` and returns the button that adds the next ones.
export function remplirParTranches(corps, elements, ligne) {
  let suivant = 0;
  const bouton = el("button", { type: "button", class: "secondaire documents-suite" });
  const ajouter = () => {
    const fragment = document.createDocumentFragment();
    const fin = Math.min(elements.length, suivant + TRANCHE);
    for (; suivant < fin; suivant += 1) fragment.append(ligne(elements[suivant], suivant));
    corps.append(fragment);
    const reste = elements.length - suivant;
    bouton.hidden = reste === 0;
    bouton.textContent = texteSuite(reste, TRANCHE);
  };
  bouton.addEventListener("click", ajouter);
  ajouter();
  return bouton;
}

function celluleEcritures(ecritures) {
  if (ecritures.length === 0) return el("td", { class: "documents-manque" }, "Aucune");
  return el(
    "td",
    {},
    el(
      "ul",
      { class: "documents-ecritures" },
      ecritures.map((e) => el("li", {}, libelleEcriture(e))),
    ),
  );
}

function boutonDocument(doc, action, texte, idNom) {
  return el(
    "button",
    { type: "button", class: "secondaire", dataset: { action, id: doc.id }, "aria-describedby": idNom },
    texte,
  );
}

function celluleBoutons(doc, index) {
  const idNom = `document-${index}`;
  return el(
    "td",
    { class: "documents-actions" },
    boutonDocument(doc, "voir", "Voir", idNom),
    boutonDocument(doc, "supprimer", "Supprimer", idNom),
  );
}

function ligneDocument(doc, index, ecritures) {
  return el(
    "tr",
    {},
    el(
      "td",
      {},
      el("span", { id: `document-${index}`, class: "documents-nom" }, doc.nom || "(sans nom)"),
      doc.classement ? el("small", { class: "documents-classement" }, `Classé dans ${doc.classement}`) : null,
    ),
    el("td", {}, genreDocument(doc.type, doc.nom)),
    el("td", { class: "montant" }, tailleLisible(doc.taille)),
    el("td", {}, afficherDate(doc.ajout)),
    celluleEcritures(ecritures),
    celluleBoutons(doc, index),
  );
}

function entetesListe() {
  return el(
    "thead",
    {},
    el(
      "tr",
      {},
      el("th", { scope: "col" }, "Document"),
      el("th", { scope: "col" }, "Type"),
      el("th", { scope: "col", class: "montant" }, "Taille"),
      el("th", { scope: "col" }, "Ajouté le"),
      el("th", { scope: "col" }, "Écritures"),
      el("th", { scope: "col" }, el("span", { class: "invisible" }, "Actions")),
    ),
  );
}

// One listener for the whole table: thousands of rows stay cheap.
function ecouterBoutons(table, documents, vue) {
  const parId = new Map(documents.map((d) => [d.id, d]));
  table.addEventListener("click", (evenement) => {
    const bouton = evenement.target.closest("button[data-action]");
    const doc = bouton && parId.get(bouton.dataset.id);
    if (!doc) return;
    if (bouton.dataset.action === "voir") vue.voir(bouton, doc);
    else vue.supprimer(bouton, doc);
  });
}

const PHRASE_AUCUN =
  "Aucun document joint pour l’instant. Les factures reçues enregistrées " +
  "depuis «\u00A0Facture reçue\u00A0» apparaissent ici.";

// `vue` gives `entreprise()`, `parDocument`, `voir(bouton, doc)` and `supprimer(bouton, doc)`.
export function dessinerListe(zone, vue) {
  const documents = trierParAjout(vue.entreprise().documents ?? []);
  const titre = el(
    "h2",
    { id: "documents-titre-liste", tabindex: "-1" },
    `Documents joints (${formaterEntier(documents.length)})`,
  );
  if (documents.length === 0) {
    remplacer(zone, titre, el("p", {}, PHRASE_AUCUN));
    return;
  }
  const corps = el("tbody");
  const suite = remplirParTranches(corps, documents, (doc, i) =>
    ligneDocument(doc, i, vue.parDocument.get(doc.id) ?? []),
  );
  const table = el("table", { id: "documents-liste" }, entetesListe(), corps);
  ecouterBoutons(table, documents, vue);
  remplacer(zone, titre, el("div", { class: "tableau" }, table), suite);
}
