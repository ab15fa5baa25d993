// The tables of the reports view. Each function draws one report into a zone and returns what the
// view's buttons need: `lignes()` gives the rows for the CSV file (`lignes` is null when there is no
// table) and `preparerImpression(progression)` makes sure that printing shows the whole report,
// resolving to false when the report was drawn again meanwhile.

import { champ, el, remplacer } from "../core/dom.js";
import {
  MENTION_FRANCHISE, balance, compteDeResultat, grandLivre, journal, nomDuResultat, syntheseTVA, totaliser,
} from "../logic/rapports.js";
import { correspond, preparerRecherche, texteRecherche } from "../logic/recherche.js";
import { lignesBalance, lignesGrandLivre, lignesJournal, lignesResultat, lignesTVA } from "../logic/rapports-csv.js";
import { afficherDate, formaterEntier, formaterMontant, pluriel } from "../logic/formats.js";

// Entries, or ledger rows, drawn at a time: enough to fill a few screens while keeping each
// redraw of the journal's filter, whose cost is mostly the layout of the rows drawn, far below a
// tenth of a second with 10,000 entries.
const ENTREES_PAR_TRANCHE = 30;
const LIGNES_PAR_TRANCHE = 200;

export function montant(centimes) {
  return formaterMontant(centimes, { avecSymbole: false });
}

// Plain DOM calls: these run for every row of long tables.
function cellule(tr, texte, classe) {
  const td = document.createElement("td");
  if (classe) td.className = classe;
  td.textContent = texte;
  tr.append(td);
  return td;
}

function celluleMontant(tr, centimes, toujours = false) {
  return cellule(tr, centimes || toujours ? montant(centimes) : "", "montant");
}

// A title that starts with "=" heads a column of amounts, aligned to the right.
function entetes(...titres) {
  return el("thead", {}, el("tr", {}, titres.map((t) => (t.startsWith("=")
    ? el("th", { scope: "col", class: "montant" }, t.slice(1))
    : el("th", { scope: "col" }, t)))));
}

function ligneDeTotal(titre, colonnesAvant, montants, classe = "total") {
  const tr = el("tr", { class: classe }, el("th", { scope: "row", colSpan: colonnesAvant }, titre));
  for (const m of montants) {
    if (m === null) cellule(tr, "");
    else if (typeof m === "string") cellule(tr, m, "montant");
    else celluleMontant(tr, m, true);
  }
  return tr;
}

// "1 234,56 D" for a debit balance, "C" for a credit one.
function solde(centimes) {
  if (centimes === 0) return montant(0);
  return `${montant(Math.abs(centimes))}\u00A0${centimes > 0 ? "D" : "C"}`;
}

function aucuneEcriture(avecBrouillons) {
  return avecBrouillons ? "Aucune écriture sur cet exercice." : "Aucune écriture validée sur cet exercice.";
}

function tableau(table) {
  return el("div", { class: "tableau" }, table);
}

const imageSuivante = () => new Promise((resolu) => { requestAnimationFrame(() => setTimeout(resolu, 0)); });

// A long list drawn into `table` (before its foot) one slice at a time, with a button for the next
// slice. Before printing, a list not drawn whole is copied into tables that only print shows:
// built hidden, slice after slice between frames, they cost the screen no layout, whereas adding
// thousands of rows to the shown table would lay it out again at every slice. The copy stops,
// returning false, when the list is drawn again meanwhile.
function parTranches({ table, taille, dessiner, unite, apresChaque = () => {} }) {
  let elements = [];
  let affiches = 0;
  let copie = null;
  const bouton = el("button", { type: "button", class: "secondaire" }, "Afficher plus");
  const reste = el("span");
  const suite = (combien) => {
    const fin = Math.min(elements.length, affiches + combien);
    const fragment = document.createDocumentFragment();
    dessiner(fragment, elements, affiches, fin);
    table.tFoot.before(fragment);
    affiches = fin;
    zonePlus.hidden = affiches >= elements.length;
    reste.textContent = `${formaterEntier(affiches)} ${unite} sur ${formaterEntier(elements.length)} sont affichées.`;
    apresChaque(affiches, elements.length);
  };
  const zonePlus = el("div", { class: "rapports-plus pas-imprime" }, bouton, reste);
  const oublierCopie = () => {
    copie?.remove();
    copie = null;
    table.parentElement.classList.remove("ecran-seul");
  };
  const tableVide = () => {
    const vide = table.cloneNode(false);
    vide.removeAttribute("id");
    delete vide.dataset.lignes;
    for (const partie of table.children) if (partie.localName === "colgroup" || partie.localName === "thead") vide.append(partie.cloneNode(true));
    return vide;
  };
  bouton.addEventListener("click", () => suite(taille));
  return {
    zonePlus,
    recommencer(liste) {
      oublierCopie();
      elements = liste;
      affiches = 0;
      suite(taille);
    },
    async preparerImpression(progression) {
      oublierCopie();
      const liste = elements;
      if (affiches >= liste.length) return true;
      const nouvelle = el("div", { class: "impression-seule" });
      for (let debut = 0; debut < liste.length; debut += taille * 4) {
        const fin = Math.min(liste.length, debut + taille * 4);
        const partie = tableVide();
        const fragment = document.createDocumentFragment();
        dessiner(fragment, liste, debut, fin);
        partie.append(fragment);
        if (fin === liste.length) partie.append(table.tFoot.cloneNode(true));
        nouvelle.append(partie);
        progression(fin, liste.length);
        await imageSuivante();
        if (elements !== liste || !table.isConnected) return false;
      }
      copie = nouvelle;
      table.parentElement.after(copie);
      table.parentElement.classList.add("ecran-seul");
      return true;
    },
  };
}

// ——— Journal ———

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
    cellule(tr, premiere ? e.journal ?? "" : "");
    cellule(tr, premiere ? e.piece?.ref ?? "" : "", "piece");
    const compte = cellule(tr, l.compte ?? "", "compte");
    const intitule = intitules[l.compte];
    if (intitule) {
      const span = document.createElement("span");
      span.className = "intitule";
      span.textContent = ` ${intitule}`;
      compte.append(span);
      compte.title = `${l.compte} ${intitule}`;
    }
    cellule(tr, l.libelle || (premiere ? e.libelle ?? "" : ""));
    celluleMontant(tr, l.debit);
    celluleMontant(tr, l.credit);
    corps.append(tr);
  }
  fragment.append(corps);
}

// Fixed widths: the table is laid out from its first row, which keeps each redraw of the filter
// cheap however long the labels are.
function colonnes(...largeurs) {
  return el("colgroup", {}, largeurs.map((l) => el("col", { class: `col-${l}` })));
}

// The journal of a year with its search texts, which are built a slice at a time between tasks
// once it shows, so that opening it stays quick; a filter typed before they are all ready makes
// the rest as it goes. The building goes on when the view closes: the whole is kept for the next
// opening while the data is unchanged, and each entry's text for as long as the entry is.
const ENTREES_PAR_PREPARATION = 250;

function journalCherchable(entreprise, exercice) {
  const j = journal(entreprise, exercice);
  let prets = 0;  // entries whose search text is made (and kept by the search)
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
    dessiner: (fragment, liste, debut, fin) => { for (let i = debut; i < fin; i += 1) dessinerEntree(fragment, liste[i], intitules); },
    apresChaque: (affiches, total) => {
      table.dataset.lignes = String(affiches);
      const filtrees = trouvees !== j.entrees;
      let texte = filtrees
        ? `${pluriel(total, "écriture")} sur ${formaterEntier(j.entrees.length)} ${total > 1 ? "correspondent" : "correspond"} au filtre`
        : pluriel(total, "écriture");
      if (total === 0) texte = filtrees ? "Aucune écriture ne correspond au filtre" : "Aucune écriture sur cet exercice";
      if (affiches < total) texte += ` ; ${formaterEntier(affiches)} sont affichées`;
      compteRendu.textContent = `${texte}.`;
    },
  });

  const redessiner = () => {
    table.replaceChildren(largeurs, tete, pied);
    const { debit, credit } = trouvees === j.entrees ? j : totaliser(trouvees);
    remplacer(pied, ligneDeTotal(trouvees === j.entrees ? "Total de l’exercice" : "Total des écritures trouvées", 6, [debit, credit]));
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

  remplacer(zone,
    el("div", { class: "pas-imprime rapports-filtre" },
      champ("Filtrer", filtre, "Numéro, date, pièce, libellé, compte ou montant ; plusieurs mots se cumulent.")),
    compteRendu,
    tableau(table),
    tranches.zonePlus);
  redessiner();
  cherchable.preparerPlusTard();
  return {
    lignes: () => lignesJournal(trouvees, intitules),
    preparerImpression: (progression) => tranches.preparerImpression(progression),
  };
}

// ——— General ledger ———

function rangsDuLivre(comptes) {
  const rangs = [];
  for (const c of comptes) {
    rangs.push({ c });
    for (const l of c.lignes) rangs.push({ c, l });
    rangs.push({ c, total: true });
  }
  return rangs;
}

export function dessinerGrandLivre(zone, { entreprise, exercice, avecBrouillons }) {
  const livre = grandLivre(entreprise, exercice, { avecBrouillons });
  if (livre.comptes.length === 0) {
    remplacer(zone, el("p", {}, aucuneEcriture(avecBrouillons)));
    return { lignes: null, preparerImpression: async () => true };
  }
  const choix = el("select", {}, el("option", { value: "" }, "Tous les comptes"),
    livre.comptes.map((c) => el("option", { value: c.compte }, `${c.compte} ${c.intitule}`.trim())));
  const tete = entetes("Date", "Numéro", "Journal", "Pièce", "Libellé", "=Débit", "=Crédit", "=Solde");
  const pied = el("tfoot", {}, ligneDeTotal("Total général", 5, [livre.debit, livre.credit, null]));
  const table = el("table", { id: "table-grand-livre", class: "rapport-table grand-livre" }, tete, pied);
  let comptes = livre.comptes;

  const tranches = parTranches({
    table,
    taille: LIGNES_PAR_TRANCHE,
    unite: "lignes",
    dessiner: (fragment, rangs, debut, fin) => {
      let corps = null;
      for (let i = debut; i < fin; i += 1) {
        const { c, l, total } = rangs[i];
        if (!l && !total) {
          corps = el("tbody", {}, el("tr", { class: "titre-compte" },
            el("th", { scope: "rowgroup", colSpan: 8 }, c.compte, c.intitule ? ` ${c.intitule}` : "")));
          fragment.append(corps);
          continue;
        }
        if (corps === null) {
          corps = document.createElement("tbody");
          fragment.append(corps);
        }
        if (total) {
          corps.append(ligneDeTotal(`Total du compte ${c.compte}`, 5, [c.debit, c.credit, solde(c.solde)]));
          continue;
        }
        const tr = document.createElement("tr");
        cellule(tr, afficherDate(l.ecriture.date), "date");
        cellule(tr, String(l.ecriture.numero ?? "Brouillon"), "numero");
        cellule(tr, l.ecriture.journal ?? "");
        cellule(tr, l.ecriture.piece?.ref ?? "", "piece");
        cellule(tr, l.libelle);
        celluleMontant(tr, l.debit);
        celluleMontant(tr, l.credit);
        cellule(tr, solde(l.solde), "montant");
        corps.append(tr);
      }
    },
  });
  const redessiner = () => {
    table.replaceChildren(tete, pied);
    pied.hidden = comptes.length === 1;
    tranches.recommencer(rangsDuLivre(comptes));
  };
  choix.addEventListener("change", () => {
    comptes = choix.value === "" ? livre.comptes : livre.comptes.filter((c) => c.compte === choix.value);
    redessiner();
  });

  remplacer(zone, el("div", { class: "pas-imprime rapports-filtre" }, champ("Compte", choix)), tableau(table), tranches.zonePlus);
  redessiner();
  return {
    lignes: () => lignesGrandLivre(comptes === livre.comptes ? livre : { comptes, debit: comptes[0].debit, credit: comptes[0].credit }),
    preparerImpression: (progression) => tranches.preparerImpression(progression),
  };
}

// ——— Trial balance ———

export function dessinerBalance(zone, { entreprise, exercice, avecBrouillons }) {
  const b = balance(entreprise, exercice, { avecBrouillons });
  if (b.comptes.length === 0) {
    remplacer(zone, el("p", {}, aucuneEcriture(avecBrouillons)));
    return { lignes: null, preparerImpression: async () => true };
  }
  const corps = document.createElement("tbody");
  for (const c of b.comptes) {
    const tr = document.createElement("tr");
    cellule(tr, c.compte, "compte");
    cellule(tr, c.intitule);
    celluleMontant(tr, c.debit, true);
    celluleMontant(tr, c.credit, true);
    celluleMontant(tr, c.soldeDebiteur);
    celluleMontant(tr, c.soldeCrediteur);
    corps.append(tr);
  }
  const t = b.totaux;
  remplacer(zone,
    t.debit !== t.credit
      ? el("p", { class: "erreur" }, "Les totaux du débit et du crédit diffèrent : une écriture au moins n’est pas équilibrée.")
      : null,
    tableau(el("table", { id: "table-balance", class: "rapport-table" },
      entetes("Compte", "Intitulé", "=Débit", "=Crédit", "=Solde débiteur", "=Solde créditeur"),
      corps,
      el("tfoot", {}, ligneDeTotal("Total", 2, [t.debit, t.credit, t.soldeDebiteur, t.soldeCrediteur])))));
  return { lignes: () => lignesBalance(b), preparerImpression: async () => true };
}

// ——— Income statement ———

function blocResultat(titre, rubriques, total) {
  const corps = el("tbody");
  corps.append(el("tr", { class: "titre-compte" }, el("th", { scope: "rowgroup", colSpan: 3 }, titre)));
  for (const r of rubriques) {
    const rubrique = el("tr", { class: "rubrique" }, el("th", { scope: "row", colSpan: 2 }, `${r.code} — ${r.titre}`));
    celluleMontant(rubrique, r.total, true);
    corps.append(rubrique);
    for (const c of r.comptes) {
      const tr = el("tr", { class: "detail" });
      cellule(tr, c.compte, "compte");
      cellule(tr, c.intitule);
      celluleMontant(tr, c.montant, true);
      corps.append(tr);
    }
  }
  corps.append(ligneDeTotal(`Total : ${titre.charAt(0).toLowerCase()}${titre.slice(1)}`, 2, [total]));
  return corps;
}

export function dessinerResultat(zone, { entreprise, exercice, avecBrouillons }) {
  const r = compteDeResultat(entreprise, exercice, { avecBrouillons });
  if (r.sections.length === 0) {
    remplacer(zone, el("p", {}, "Aucune charge ni aucun produit (comptes de classes 6 et 7) sur cet exercice."));
    return { lignes: null, preparerImpression: async () => true };
  }
  const table = el("table", { id: "table-resultat", class: "rapport-table resultat" },
    entetes("Compte", "Intitulé", "=Montant"));
  for (const s of r.sections) {
    if (s.charges.length > 0) table.append(blocResultat(s.titreCharges, s.charges, s.totalCharges));
    if (s.produits.length > 0) table.append(blocResultat(s.titreProduits, s.produits, s.totalProduits));
    if (s.titreResultat) table.append(el("tbody", {}, ligneDeTotal(s.titreResultat, 2, [s.resultat], "resultat")));
  }
  const nom = nomDuResultat(r.resultat, entreprise.regime);
  table.append(el("tfoot", {},
    ligneDeTotal("Total des charges", 2, [r.totalCharges]),
    ligneDeTotal("Total des produits", 2, [r.totalProduits]),
    ligneDeTotal(`Résultat de l’exercice : ${nom.toLowerCase()}`, 2, [r.resultat], "resultat")));
  remplacer(zone,
    el("p", { class: "rapports-resume" }, `${nom} de l’exercice : `, el("strong", {}, formaterMontant(r.resultat)),
      ` (produits ${formaterMontant(r.totalProduits)} − charges ${formaterMontant(r.totalCharges)}).`),
    tableau(table));
  return { lignes: () => lignesResultat(r, entreprise.regime), preparerImpression: async () => true };
}

// ——— VAT ———

export function dessinerTVA(zone, { entreprise, exercice, avecBrouillons }) {
  const s = syntheseTVA(entreprise, exercice, { avecBrouillons });
  if (s.franchise) {
    remplacer(zone, el("p", { class: "info" },
      "L’entreprise bénéficie de la franchise en base de TVA : elle ne facture pas de TVA et ne déduit pas celle "
        + `de ses achats. Ses factures portent la mention « ${MENTION_FRANCHISE} ».`));
    return { lignes: null, preparerImpression: async () => true };
  }
  const corps = document.createElement("tbody");
  const ligne = (tr, p) => {
    celluleMontant(tr, p.collectee, true);
    celluleMontant(tr, p.deductible, true);
    celluleMontant(tr, p.solde > 0 ? p.solde : 0);
    celluleMontant(tr, p.solde < 0 ? -p.solde : 0);
    return tr;
  };
  for (const p of s.periodes) {
    const tr = el("tr", {}, el("th", { scope: "row" }, p.titre));
    corps.append(ligne(tr, p));
  }
  const total = ligne(el("tr", { class: "total" }, el("th", { scope: "row" }, "Total de l’exercice")), s.totaux);
  remplacer(zone,
    el("p", {}, s.par === "mois"
      ? "Par mois, comme les déclarations mensuelles du régime réel normal."
      : "Par trimestre (régime réel simplifié)."),
    tableau(el("table", { id: "table-tva", class: "rapport-table" },
      entetes("Période", "=TVA collectée", "=TVA déductible", "=TVA due", "=Crédit de TVA"), corps, el("tfoot", {}, total))),
    el("p", { class: "rapports-note" }, "TVA collectée : comptes 4457 ; TVA déductible : comptes 4456. Les écritures qui "
      + "liquident une déclaration (comptes 4455, 44567 ou 44583) ne sont pas reprises."));
  return { lignes: () => lignesTVA(s), preparerImpression: async () => true };
}
