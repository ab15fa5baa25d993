// The journal: every entry of the year, in order, with its search.

import { champ, el, remplacer } from "../core/dom.js";
import { journal, totaliser } from "../logic/rapports.js";
import { correspond, preparerRecherche, texteRecherche } from "../logic/recherche.js";
import { lignesJournal } from "../logic/rapports-csv.js";
import { afficherDate, formaterEntier, pluriel } from "../logic/formats.js";
import {
  cellule,
  celluleMontant,
  colonnes,
  entetes,
  ENTREES_PAR_TRANCHE,
  ligneDeTotal,
  montant,
  tableau,
} from "./rapports-communs.js";
import { parTranches } from "./rapports-tranches.js";

// One row group per entry; the date, number, journal and document appear on its first row only.
function dessinerEntree(fragment, { ecriture: e, brouillon }, intitules) {
  const corps = document.createElement("tbody");
  if (brouillon) corps.className = "brouillon";
  const lignes = e.lignes?.length > 0 ? e.lignes : [{}];
  for (let i = 0; i < lignes.length; i += 1) {
    const l = lignes[i];
    const tr = document.createElement("tr");
    const premiere = i === 0;
    cellule(tr, premiere ? afficherDate(e.date) : "", "date");
    cellule(tr, premiere ? (brouillon ? "Brouillon" : String(e.numero ?? "")) : "", "numero");
    cellule(tr, premiere ? (e.journal ?? "") : "");
    cellule(tr, premiere ? (e.piece?.ref ?? "") : "", "piece");
    const compte = cellule(tr, l.compte ?? "", "compte");
    const intitule = intitules[l.compte];
    if (intitule) {
      const span = document.createElement("span");
      span.className = "intitule";
      span.textContent = ` ${intitule}`;
      compte.append(span);
      compte.title = `${l.compte} ${intitule}`;
    }
    cellule(tr, l.libelle || (premiere ? (e.libelle ?? "") : ""));
    celluleMontant(tr, l.debit);
    celluleMontant(tr, l.credit);
    corps.append(tr);
  }
  fragment.append(corps);
}

// The journal of a year with its search texts, which are built a slice at a time between tasks
// once it shows, so that opening it stays quick; a filter typed before they are all ready makes
// the rest as it goes. The building goes on when the view closes: the whole is kept for the next
// opening while the data is unchanged, and each entry's text for as long as the entry is.
const ENTREES_PAR_PREPARATION = 250;

function journalCherchable(entreprise, exercice) {
  const j = journal(entreprise, exercice);
  let prets = 0; // entries whose search text is made (and kept by the search)
  let enCours = false;
  const continuer = () => {
    const fin = Math.min(j.entrees.length, prets + ENTREES_PAR_PREPARATION);
    for (; prets < fin; prets += 1) texteRecherche(j.entrees[prets].ecriture);
    enCours = prets < j.entrees.length;
    if (enCours) setTimeout(continuer, 0);
  };
  return {
    j,
    preparerPlusTard() {
      if (enCours || prets >= j.entrees.length) return;
      enCours = true;
      setTimeout(continuer, 0);
    },
  };
}

// `memoire(calculer)` gives back what `calculer` made at a previous opening while the data is
// unchanged.
export function dessinerJournal(zone, { entreprise, exercice, memoire }) {
  const cherchable = memoire(() => journalCherchable(entreprise, exercice));
  const { j } = cherchable;
  const intitules = entreprise.comptes ?? {};
  let trouvees = j.entrees;

  const filtre = el("input", { id: "filtre-journal", type: "search", autocomplete: "off", spellcheck: false });
  const compteRendu = el("p", { class: "rapports-compte-rendu pas-imprime", "aria-live": "polite" });
  const tete = entetes("Date", "Numéro", "Journal", "Pièce", "Compte", "Libellé", "=Débit", "=Crédit");
  const pied = el("tfoot");
  const largeurs = colonnes("date", "numero", "journal", "piece", "compte", "libelle", "montant", "montant");
  const table = el("table", { id: "table-journal", class: "rapport-table journal" }, largeurs, tete, pied);
  table.dataset.lignes = "0";

  const tranches = parTranches({
    table,
    taille: ENTREES_PAR_TRANCHE,
    unite: "écritures",
    dessiner: (fragment, liste, debut, fin) => {
      for (let i = debut; i < fin; i += 1) dessinerEntree(fragment, liste[i], intitules);
    },
    apresChaque: (affiches, total) => {
      table.dataset.lignes = String(affiches);
      const filtrees = trouvees !== j.entrees;
      let texte = filtrees
        ? `${pluriel(total, "écriture")} sur ${formaterEntier(j.entrees.length)} ${total > 1 ? "correspondent" : "correspond"} au filtre`
        : pluriel(total, "écriture");
      if (total === 0)
        texte = filtrees ? "Aucune écriture ne correspond au filtre" : "Aucune écriture sur cet exercice";
      if (affiches < total) texte += ` ; ${formaterEntier(affiches)} sont affichées`;
      compteRendu.textContent = `${texte}.`;
    },
  });

  const redessiner = () => {
    table.replaceChildren(largeurs, tete, pied);
    const { debit, credit } = trouvees === j.entrees ? j : totaliser(trouvees);
    remplacer(
      pied,
      ligneDeTotal(trouvees === j.entrees ? "Total de l’exercice" : "Total des écritures trouvées", 6, [debit, credit]),
    );
    tranches.recommencer(trouvees);
  };
  filtre.addEventListener("input", () => {
    const recherche = preparerRecherche(filtre.value, intitules);
    if (recherche.termes.length === 0) {
      trouvees = j.entrees;
    } else {
      trouvees = j.entrees.filter((entree) => correspond(recherche, entree.ecriture));
    }
    redessiner();
  });

  remplacer(
    zone,
    el(
      "div",
      { class: "pas-imprime rapports-filtre" },
      champ("Filtrer", filtre, "Numéro, date, pièce, libellé, compte ou montant ; plusieurs mots se cumulent."),
    ),
    compteRendu,
    tableau(table),
    tranches.zonePlus,
  );
  redessiner();
  cherchable.preparerPlusTard();
  return {
    lignes: () => lignesJournal(trouvees, intitules),
    preparerImpression: (progression) => tranches.preparerImpression(progression),
  };
}
