// The list of the company's entries, with its search and its pages.

import { champ, el, remplacer } from "../core/dom.js";
import { NATURES, ordonnerEcritures, totauxEcriture } from "../logic/ecritures.js";
import { afficherDate, formaterEntier, formaterMontant, pluriel } from "../logic/formats.js";
import { filtrerEcritures, texteRecherche } from "../logic/recherche.js";
import { memoire } from "./ecritures-commun.js";

const PAR_PAGE = 100;
const ATTENTE_FILTRE = 150;

function ligneListe(ecriture) {
  const lien = el("a", { href: `#ecritures?id=${encodeURIComponent(ecriture.id)}` }, ecriture.numero ?? "Brouillon");
  return el(
    "tr",
    { class: ecriture.validation ? null : "brouillon" },
    el("td", {}, lien),
    el("td", {}, afficherDate(ecriture.date)),
    el("td", {}, ecriture.journal),
    el("td", {}, ecriture.libelle),
    el("td", {}, ecriture.tiers ?? ""),
    el("td", {}, ecriture.piece?.ref ?? ""),
    el("td", { class: "montant" }, formaterMontant(totauxEcriture(ecriture).debit)),
  );
}

// What the list shows, in one sentence: how many entries, found or drafts, and which are shown.
function phraseResume({ toutes, trouvees, brouillons, filtre, debut, pages }) {
  const affichees =
    pages > 1
      ? ` ; affichées : ${formaterEntier(debut + 1)} à ${formaterEntier(Math.min(debut + PAR_PAGE, trouvees))}`
      : "";
  if (trouvees === 0)
    return toutes === 0 ? "Aucune écriture pour l’instant." : "Aucune écriture ne correspond à la recherche.";
  if (filtre.trim())
    return `${pluriel(trouvees, "écriture")} ${trouvees > 1 ? "trouvées" : "trouvée"} parmi ${formaterEntier(toutes)}${affichees}.`;
  return `${pluriel(toutes, "écriture")}${brouillons ? `, dont ${formaterEntier(brouillons)} en brouillon` : ""}${affichees}.`;
}

function boutonsDePagination() {
  return {
    debut: el("button", { type: "button", class: "secondaire", id: "page-debut" }, "« Début"),
    precedente: el("button", { type: "button", class: "secondaire", id: "page-precedente" }, "‹ Précédentes"),
    suivante: el("button", { type: "button", class: "secondaire", id: "page-suivante" }, "Suivantes ›"),
    fin: el("button", { type: "button", class: "secondaire", id: "page-fin" }, "Fin »"),
  };
}

// The search texts are prepared a slice at a time while the user reads, so that the first
// filtering of a large company does not wait for all of them. Returns what stops it.
function prechargerRecherche(toutes) {
  let minuterie = null;
  const precharger = (debut) => {
    for (const ecriture of toutes.slice(debut, debut + 500)) texteRecherche(ecriture);
    if (debut + 500 < toutes.length) minuterie = setTimeout(() => precharger(debut + 500), 0);
  };
  minuterie = setTimeout(() => precharger(0), 100);
  return () => clearTimeout(minuterie);
}

function liensNouvelles() {
  return el(
    "nav",
    { class: "actions nouvelles-ecritures", "aria-label": "Nouvelle écriture" },
    el("span", {}, "Nouvelle écriture :"),
    Object.entries(NATURES).map(([nature, titre]) =>
      el("a", { class: "bouton", href: `#ecritures?nouvelle=${nature}`, id: `nouvelle-${nature}` }, titre),
    ),
  );
}

function tableauDeLaListe(corps) {
  return el(
    "div",
    { class: "tableau" },
    el(
      "table",
      { id: "ecritures-liste" },
      el(
        "thead",
        {},
        el(
          "tr",
          {},
          ["N°", "Date", "Journal", "Libellé", "Tiers", "Pièce"].map((t) => el("th", {}, t)),
          el("th", { class: "montant" }, "Montant"),
        ),
      ),
      corps,
    ),
  );
}

// The list keeps its filter and page in `memoire` while a form is open, and starts afresh for
// another company.
export function liste(contexte) {
  const entreprise = contexte.etat.entreprise();
  if (memoire.entreprise !== entreprise.id) Object.assign(memoire, { entreprise: entreprise.id, filtre: "", page: 0 });
  const toutes = ordonnerEcritures(entreprise.ecritures, entreprise.exercices);
  let trouvees = filtrerEcritures(toutes, memoire.filtre, entreprise.comptes);
  const brouillons = toutes.filter((e) => !e.validation).length;

  const filtre = el("input", { type: "search", id: "ecritures-filtre", value: memoire.filtre, autocomplete: "off" });
  const resume = el("p", { id: "ecritures-resume", role: "status" });
  const corps = el("tbody");
  const boutonsPage = boutonsDePagination();
  const pagination = el("div", { class: "actions pagination" }, Object.values(boutonsPage));
  const pages = () => Math.max(1, Math.ceil(trouvees.length / PAR_PAGE));
  const dessinerPage = () => {
    memoire.page = Math.min(Math.max(0, memoire.page), pages() - 1);
    const debut = memoire.page * PAR_PAGE;
    const fragment = document.createDocumentFragment();
    for (const ecriture of trouvees.slice(debut, debut + PAR_PAGE)) fragment.append(ligneListe(ecriture));
    remplacer(corps, fragment);
    resume.textContent = phraseResume({
      toutes: toutes.length,
      trouvees: trouvees.length,
      brouillons,
      filtre: memoire.filtre,
      debut,
      pages: pages(),
    });
    boutonsPage.debut.disabled = boutonsPage.precedente.disabled = memoire.page === 0;
    boutonsPage.fin.disabled = boutonsPage.suivante.disabled = memoire.page >= pages() - 1;
    pagination.style.display = pages() <= 1 ? "none" : "";
  };
  const allerA = (page) => () => {
    memoire.page = page();
    dessinerPage();
    resume.scrollIntoView({ block: "nearest" });
  };
  boutonsPage.debut.addEventListener(
    "click",
    allerA(() => 0),
  );
  boutonsPage.precedente.addEventListener(
    "click",
    allerA(() => memoire.page - 1),
  );
  boutonsPage.suivante.addEventListener(
    "click",
    allerA(() => memoire.page + 1),
  );
  boutonsPage.fin.addEventListener(
    "click",
    allerA(() => pages() - 1),
  );

  let minuterie = null;
  const arreterPrechargement = prechargerRecherche(toutes);
  filtre.addEventListener("input", () => {
    memoire.filtre = filtre.value;
    memoire.page = 0;
    clearTimeout(minuterie);
    minuterie = setTimeout(() => {
      trouvees = filtrerEcritures(toutes, memoire.filtre, entreprise.comptes);
      dessinerPage();
    }, ATTENTE_FILTRE);
  });

  const message = memoire.message;
  memoire.message = null;
  dessinerPage();
  return {
    noeuds: [
      el("h1", {}, "Écritures"),
      message ? el("p", { class: "info", role: "status" }, message) : null,
      liensNouvelles(),
      el(
        "div",
        { class: "grille" },
        champ("Rechercher", filtre, "Numéro, date, libellé, tiers, pièce, compte ou montant."),
      ),
      resume,
      tableauDeLaListe(corps),
      pagination,
    ],
    fermer: () => {
      clearTimeout(minuterie);
      arreterPrechargement();
    },
  };
}
