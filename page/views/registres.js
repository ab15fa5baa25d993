// The books of a micro-entreprise for one calendar year: the receipts book and the purchases
// register, each with its totals per quarter and for the year. Both are read from the validated
// entries; nothing is typed here.

import { appeler } from "../core/pont.js";
import { action, champ, el, remplacer } from "../core/dom.js";
import { anneesDesRegistres, livreDesRecettes, registreDesAchats } from "../logic/registres.js";
import { afficherDate, formaterMontant } from "../logic/formats.js";
import { dateLocaleIso } from "../logic/dates.js";

const TRIMESTRES = [
  "1er trimestre (janvier à mars)",
  "2e trimestre (avril à juin)",
  "3e trimestre (juillet à septembre)",
  "4e trimestre (octobre à décembre)",
];

const TRANCHE = 400;

let anneeChoisie = null;

function ligneRegistre(l) {
  const ligne = document.createElement("tr");
  for (const [texte, classe] of [
    [afficherDate(l.date)],
    [l.piece],
    [l.tiers],
    [l.nature],
    [formaterMontant(l.montant), "montant"],
    [l.reglement],
  ]) {
    const cellule = document.createElement("td");
    cellule.textContent = texte;
    if (classe) cellule.className = classe;
    ligne.append(cellule);
  }
  return ligne;
}

// Rows are added a slice at a time so that a busy year shows at once and the page stays
// responsive; `fini` resolves when every row is in, or when the drawing is stopped (printing
// waits for it).
function tableauRegistre(id, colonneTiers, registre, travaux) {
  const corps = el("tbody");
  let debut = 0;
  const fini = new Promise((resolu) => {
    const tranche = () => {
      if (travaux.arrete) {
        resolu();
        return;
      }
      const fragment = document.createDocumentFragment();
      for (const l of registre.lignes.slice(debut, debut + TRANCHE)) fragment.append(ligneRegistre(l));
      corps.append(fragment);
      debut += TRANCHE;
      if (debut < registre.lignes.length) setTimeout(tranche, 0);
      else resolu();
    };
    tranche();
  });
  travaux.attentes.push(fini);
  return el(
    "div",
    { class: "tableau" },
    el(
      "table",
      { id },
      el(
        "thead",
        {},
        el(
          "tr",
          {},
          ["Date", "Pièce", colonneTiers, "Nature"].map((t) => el("th", {}, t)),
          el("th", { class: "montant" }, "Montant"),
          el("th", {}, "Règlement"),
        ),
      ),
      corps,
    ),
  );
}

function tableauTotaux(id, registre, legende) {
  return el(
    "div",
    { class: "tableau" },
    el(
      "table",
      { id, class: "totaux" },
      el("caption", {}, legende),
      el(
        "tbody",
        {},
        registre.trimestres.map((montant, i) =>
          el(
            "tr",
            {},
            el("th", { scope: "row" }, TRIMESTRES[i]),
            el("td", { class: "montant" }, formaterMontant(montant)),
          ),
        ),
        el(
          "tr",
          { class: "total" },
          el("th", { scope: "row" }, "Total de l’année"),
          el("td", { class: "montant" }, formaterMontant(registre.total)),
        ),
      ),
    ),
  );
}

function section({ id, titre, explication, colonneTiers, registre, vide }, travaux) {
  return el(
    "section",
    { "aria-labelledby": `titre-${id}` },
    el("h2", { id: `titre-${id}` }, titre),
    el("p", {}, explication),
    registre.brouillons > 0
      ? el(
          "p",
          { class: "info pas-imprime" },
          `${registre.brouillons === 1 ? "Un brouillon n’y figure pas" : `${registre.brouillons} brouillons n’y figurent pas`} : validez-les dans les écritures.`,
        )
      : null,
    registre.lignes.length === 0 ? el("p", {}, vide) : tableauRegistre(id, colonneTiers, registre, travaux),
    tableauTotaux(`${id}-totaux`, registre, `Totaux — ${titre.toLowerCase()}`),
  );
}

export function afficher(conteneur, { etat }) {
  const entreprise = etat.entreprise();
  const annees = anneesDesRegistres(entreprise, dateLocaleIso().slice(0, 4));
  if (!annees.includes(anneeChoisie)) anneeChoisie = annees.find((a) => a <= dateLocaleIso().slice(0, 4)) ?? annees[0];
  const choixAnnee = el(
    "select",
    { id: "registres-annee" },
    annees.map((a) => el("option", { value: a }, a)),
  );
  choixAnnee.value = anneeChoisie;
  const zone = el("div", { id: "registres-contenu" });
  const imprimer = el("button", { type: "button", class: "secondaire", id: "registres-imprimer" }, "Imprimer");
  // The pending slices of the books being drawn; a new drawing stops those of the previous one.
  let travaux = { arrete: false, attentes: [] };
  imprimer.addEventListener("click", () =>
    action(imprimer, async () => {
      // Another year chosen meanwhile starts a new drawing: printing waits for that one instead.
      let attendus;
      do {
        attendus = travaux;
        await Promise.all(attendus.attentes);
      } while (attendus !== travaux);
      // Stopped without a new drawing: the view has been left.
      if (attendus.arrete) return undefined;
      return appeler("imprimer");
    }),
  );

  const dessiner = () => {
    travaux.arrete = true;
    travaux = { arrete: false, attentes: [] };
    remplacer(
      zone,
      section(
        {
          id: "livre-recettes",
          titre: `Livre des recettes ${anneeChoisie}`,
          explication:
            "Les sommes encaissées, dans l’ordre des dates. Une vente à crédit y entre le jour de son encaissement.",
          colonneTiers: "Client",
          registre: livreDesRecettes(entreprise, anneeChoisie),
          vide: `Aucune recette encaissée en ${anneeChoisie}.`,
        },
        travaux,
      ),
      section(
        {
          id: "registre-achats",
          titre: `Registre des achats ${anneeChoisie}`,
          explication: "Les achats et les dépenses payées, toutes taxes comprises, dans l’ordre des dates.",
          colonneTiers: "Fournisseur",
          registre: registreDesAchats(entreprise, anneeChoisie),
          vide: `Aucun achat en ${anneeChoisie}.`,
        },
        travaux,
      ),
    );
  };
  choixAnnee.addEventListener("change", () => {
    anneeChoisie = choixAnnee.value;
    dessiner();
  });
  dessiner();
  remplacer(
    conteneur,
    el("h1", {}, `Registres — ${entreprise.nom}`),
    el("div", { class: "actions registres-choix" }, champ("Année", choixAnnee), imprimer),
    zone,
  );
  return () => {
    travaux.arrete = true;
  };
}
