// The books of a micro-entreprise for one calendar year: the receipts book, with the receipts to
// declare per month, quarter and activity, and the purchases register with its totals per month,
// quarter and year. Both are read from the validated
// entries; nothing is typed here.

import { appeler } from "../core/pont.js";
import { action, champ, el, remplacer } from "../core/dom.js";
import { anneesDesRegistres, livreDesRecettes, registreDesAchats } from "../logic/registres.js";
import { afficherDate, formaterMontant } from "../logic/formats.js";
import { dateLocaleIso, NOMS_MOIS } from "../logic/dates.js";

const TRIMESTRES = ["1er trimestre", "2e trimestre", "3e trimestre", "4e trimestre"];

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

// Months, each quarter after its third month, then the year: `cellules(tr, quoi)` fills a row from
// { mois: i } | { trimestre: i } | { annee: true }.
function lignesParPeriode(cellules) {
  const lignes = [];
  const rangee = (classe, titre, quoi) => {
    const tr = el("tr", { class: classe }, el("th", { scope: "row" }, titre));
    cellules(tr, quoi);
    lignes.push(tr);
  };
  for (let m = 0; m < 12; m += 1) {
    rangee(undefined, NOMS_MOIS[m], { mois: m });
    if (m % 3 === 2) rangee("sous-total", TRIMESTRES[(m - 2) / 3], { trimestre: (m - 2) / 3 });
  }
  rangee("total", "Total de l’année", { annee: true });
  return lignes;
}

function celluleMontant(tr, montant) {
  tr.append(el("td", { class: "montant" }, formaterMontant(montant)));
}

// The value of a period row: the year's, a quarter's or a month's.
function dePeriode(quoi, { annee, trimestres, mois }) {
  if (quoi.annee) return annee;
  return quoi.trimestre !== undefined ? trimestres[quoi.trimestre] : mois[quoi.mois];
}

function tableauTotaux(id, registre, legende) {
  const montantDe = (quoi) => dePeriode(quoi, { ...registre, annee: registre.total });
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
        lignesParPeriode((tr, quoi) => celluleMontant(tr, montantDe(quoi))),
      ),
    ),
  );
}

const COLONNES = { marchandises: "Marchandises (BIC)", services: "Services (BIC)", liberal: "Libéral (BNC)" };

// The receipts to declare, per activity: the columns of the activities the year has, at least one.
function tableauDeclaration(id, livre) {
  const { declaration } = livre;
  let activites = Object.keys(COLONNES).filter((a) => declaration.annee[a] !== 0);
  if (activites.length === 0) activites = ["services"];
  const partsDe = (quoi) => dePeriode(quoi, declaration);
  return el(
    "div",
    { class: "tableau" },
    el(
      "table",
      { id, class: "totaux" },
      el(
        "caption",
        {},
        livre.avecTVA ? "Recettes à déclarer, hors TVA, par activité" : "Recettes à déclarer, par activité",
      ),
      el(
        "thead",
        {},
        el(
          "tr",
          {},
          el("th", { scope: "col" }, "Période"),
          activites.map((a) => el("th", { scope: "col", class: "montant" }, COLONNES[a])),
          activites.length > 1 ? el("th", { scope: "col", class: "montant" }, "Total") : null,
        ),
      ),
      el(
        "tbody",
        {},
        lignesParPeriode((tr, quoi) => {
          const parts = partsDe(quoi);
          for (const a of activites) celluleMontant(tr, parts[a]);
          if (activites.length > 1) celluleMontant(tr, parts.total);
        }),
      ),
    ),
  );
}

function section({ id, titre, explication, colonneTiers, registre, vide, totaux }, travaux) {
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
    totaux ?? tableauTotaux(`${id}-totaux`, registre, `Totaux — ${titre.toLowerCase()}`),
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
    const livre = livreDesRecettes(entreprise, anneeChoisie);
    remplacer(
      zone,
      section(
        {
          id: "livre-recettes",
          titre: `Livre des recettes ${anneeChoisie}`,
          explication:
            "Les sommes encaissées, dans l’ordre des dates. Une vente à crédit y entre le jour de son encaissement." +
            (livre.avecTVA ? " Elles se déclarent hors TVA : le tableau des recettes à déclarer la retire." : ""),
          colonneTiers: "Client",
          registre: livre,
          vide: `Aucune recette encaissée en ${anneeChoisie}.`,
          totaux: [
            tableauDeclaration("livre-recettes-declaration", livre),
            livre.nonRapproche > 0
              ? el(
                  "p",
                  { class: "info" },
                  `${formaterMontant(livre.nonRapproche)} encaissés ne se rattachent à aucune vente enregistrée : ` +
                    "ils sont comptés tels quels, dans l’activité de l’entreprise. Lettrez-les avec leurs ventes.",
                )
              : null,
          ],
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
