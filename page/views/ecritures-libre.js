// The free double-entry form, line by line; it is also where drafts of any nature are edited.

import { action, annoncer, champ, el } from "../core/dom.js";
import { confirmer } from "../core/confirmer.js";
import { dateLocaleIso } from "../logic/dates.js";
import { ecritureLibre, MODES_REGLEMENT, NATURES, supprimerBrouillon, totauxEcriture } from "../logic/ecritures.js";
import { afficherDate, formaterMontant } from "../logic/formats.js";
import { nouvelIdentifiant } from "../logic/identifiants.js";
import { lireDateSaisie, lireMontantSaisi, montantPourSaisie } from "../logic/saisie.js";
import {
  avecTiersConnus,
  boutonsEnregistrement,
  comptesPour,
  entree,
  memoire,
  montantEntree,
  selection,
  tiersConnus,
} from "./ecritures-commun.js";

// The fields above the lines, filled from the draft being edited if there is one.
function champsDeLEcriture(entreprise, existante, nature) {
  return {
    journal: selection(
      { id: "saisie-journal" },
      Object.entries(entreprise.journaux).map(([c, t]) => [c, `${c} — ${t}`]),
      existante?.journal ?? "OD",
    ),
    date: entree("saisie-date", afficherDate(existante?.date ?? dateLocaleIso()), {
      placeholder: "jj/mm/aaaa",
      class: "saisie-date",
    }),
    libelle: entree("saisie-libelle", existante?.libelle ?? ""),
    piece: entree("saisie-piece", existante?.piece?.ref ?? ""),
    tiers: avecTiersConnus(entree("saisie-tiers", existante?.tiers ?? "")),
    reglement:
      nature === "libre"
        ? null
        : selection({ id: "saisie-reglement" }, Object.entries(MODES_REGLEMENT), existante?.reglement ?? "", "—"),
  };
}

// Each line's controls are named by their row number, renumbered when a line is removed.
function numeroter(lignes) {
  lignes.forEach((l, i) => {
    l.compte.setAttribute("aria-label", `Compte, ligne ${i + 1}`);
    l.libelle.setAttribute("aria-label", `Libellé, ligne ${i + 1}`);
    l.debit.setAttribute("aria-label", `Débit, ligne ${i + 1}`);
    l.credit.setAttribute("aria-label", `Crédit, ligne ${i + 1}`);
    l.retirer.setAttribute("aria-label", `Retirer la ligne ${i + 1}`);
  });
}

function ligneSaisie(comptes, ligne) {
  const l = {
    compte: selection({}, comptes, ligne.compte ?? "", "— compte —"),
    libelle: entree("", ligne.libelle ?? "", { size: 14 }),
    debit: montantEntree("", montantPourSaisie(ligne.debit)),
    credit: montantEntree("", montantPourSaisie(ligne.credit)),
    retirer: el("button", { type: "button", class: "secondaire" }, "Retirer"),
  };
  l.tr = el(
    "tr",
    {},
    el("td", {}, l.compte),
    el("td", { dataset: { titre: "Libellé" } }, l.libelle),
    el("td", { class: "montant", dataset: { titre: "Débit" } }, l.debit),
    el("td", { class: "montant", dataset: { titre: "Crédit" } }, l.credit),
    el("td", {}, l.retirer),
  );
  return l;
}

// Lines left wholly empty are not part of the entry.
function lireLignes(lignes) {
  return lignes
    .map((l, i) => ({
      compte: l.compte.value,
      libelle: l.libelle.value,
      debit: lireMontantSaisi(l.debit.value, `Ligne ${i + 1} : le débit`, 0),
      credit: lireMontantSaisi(l.credit.value, `Ligne ${i + 1} : le crédit`, 0),
    }))
    .filter((l) => l.compte || l.debit || l.credit || l.libelle.trim());
}

function phraseEquilibre(debit, credit) {
  if (debit === credit) return debit > 0 ? "L’écriture est équilibrée." : "";
  return `Écart : ${formaterMontant(Math.abs(debit - credit))} de plus au ${debit > credit ? "débit" : "crédit"}.`;
}

// The table of lines with its totals, and the sentence saying whether debits equal credits.
function tableDesLignes(comptes) {
  const corps = el("tbody");
  const lignes = [];
  // The titles are shown above the amounts when a narrow window stacks each line.
  const totalDebit = el("td", { class: "montant", id: "saisie-total-debit", dataset: { titre: "Débit" } });
  const totalCredit = el("td", { class: "montant", id: "saisie-total-credit", dataset: { titre: "Crédit" } });
  const ecart = el("p", { id: "saisie-ecart", role: "status" });
  const recompter = () => {
    let lues;
    try {
      lues = lireLignes(lignes);
    } catch (e) {
      ecart.textContent = e.message;
      return;
    }
    const { debit, credit } = totauxEcriture({ lignes: lues });
    totalDebit.textContent = formaterMontant(debit);
    totalCredit.textContent = formaterMontant(credit);
    ecart.textContent = phraseEquilibre(debit, credit);
    ecart.classList.toggle("desequilibre", debit !== credit);
  };
  const ajouter = (ligne = {}) => {
    const l = ligneSaisie(comptes, ligne);
    l.retirer.addEventListener("click", () => {
      lignes.splice(lignes.indexOf(l), 1);
      l.tr.remove();
      numeroter(lignes);
      recompter();
    });
    lignes.push(l);
    corps.append(l.tr);
    numeroter(lignes);
    return l;
  };
  const tableau = el(
    "div",
    { class: "tableau" },
    el(
      "table",
      { id: "saisie-lignes", class: "lignes-saisie" },
      el(
        "thead",
        {},
        el(
          "tr",
          {},
          el("th", {}, "Compte"),
          el("th", {}, "Libellé"),
          el("th", { class: "montant" }, "Débit"),
          el("th", { class: "montant" }, "Crédit"),
          el("th", {}, el("span", { class: "invisible" }, "Actions")),
        ),
      ),
      corps,
      el("tfoot", {}, el("tr", {}, el("th", { colSpan: 2 }, "Totaux"), totalDebit, totalCredit, el("td"))),
    ),
  );
  return { tableau, ecart, ajouter, recompter, lire: () => lireLignes(lignes) };
}

// The entry the form describes. It keeps what the form does not show (attached documents, the
// piece's own date): a piece dated like its entry follows the entry's date, one with its own
// date keeps it.
function constructeur(existante, id, nature, champs, table) {
  const { journal, date, libelle, piece, tiers, reglement } = champs;
  const datePieceDistincte =
    existante?.piece && existante.piece.date !== existante.date ? existante.piece.date : undefined;
  return (e) => {
    const base = ecritureLibre({
      id,
      entreprise: e,
      journal: journal.value,
      date: lireDateSaisie(date.value),
      libelle: libelle.value,
      piece: { ref: piece.value, date: datePieceDistincte },
      tiers: tiers.value,
      lignes: table.lire(),
    });
    const resultat = { ...existante };
    for (const cle of ["piece", "tiers", "reglement"]) delete resultat[cle];
    Object.assign(resultat, base, { nature });
    if (reglement?.value) resultat.reglement = reglement.value;
    return resultat;
  };
}

function boutonSupprimer({ etat, naviguer }, brouillon) {
  const bouton = el("button", { type: "button", class: "danger", id: "saisie-supprimer" }, "Supprimer le brouillon");
  bouton.addEventListener("click", async () => {
    const oui = await confirmer({
      titre: "Supprimer ce brouillon ?",
      texte: `Le brouillon « ${brouillon.libelle} » du ${afficherDate(brouillon.date)} sera supprimé.`,
      oui: "Supprimer le brouillon",
      danger: true,
    });
    if (!oui) return;
    action(bouton, async () => {
      await etat.modifier((doc, e) => supprimerBrouillon(e, brouillon.id));
      memoire.message = "Brouillon supprimé.";
      annoncer(memoire.message);
      naviguer("ecritures");
    });
  });
  return bouton;
}

function enTete(existante, nature) {
  const titre = existante
    ? `Brouillon — ${NATURES[nature] ?? "écriture"} du ${afficherDate(existante.date)}`
    : "Nouvelle écriture libre";
  return [
    el("h1", {}, titre),
    existante && nature !== "libre"
      ? el("p", {}, "Ce brouillon se corrige ligne par ligne ; ses montants doivent rester équilibrés.")
      : null,
  ];
}

export function formulaireLignes(contexte, existante) {
  const entreprise = contexte.etat.entreprise();
  const nature = existante?.nature ?? "libre";
  const champs = champsDeLEcriture(entreprise, existante, nature);
  const table = tableDesLignes(comptesPour(entreprise, null));
  const construire = constructeur(existante, existante?.id ?? nouvelIdentifiant("ecriture"), nature, champs, table);
  for (const ligne of existante?.lignes ?? [{}, {}]) table.ajouter(ligne);
  const boutonLigne = el(
    "button",
    { type: "button", class: "secondaire", id: "saisie-ajouter-ligne" },
    "Ajouter une ligne",
  );
  boutonLigne.addEventListener("click", () => {
    table.ajouter().compte.focus();
  });
  const boutons = boutonsEnregistrement(contexte, construire);
  if (existante) boutons.push(boutonSupprimer(contexte, existante));

  const { journal, date, libelle, piece, tiers, reglement } = champs;
  const formulaire = el(
    "form",
    { id: "saisie-libre", novalidate: true },
    tiersConnus(entreprise),
    el(
      "div",
      { class: "grille" },
      champ("Journal", journal),
      champ("Date", date),
      champ("Libellé", libelle),
      champ("Référence de la pièce", piece),
      champ("Tiers", tiers, "Fournisseur ou client, facultatif."),
      reglement ? champ("Mode de règlement", reglement) : null,
    ),
    table.tableau,
    table.ecart,
    el("div", { class: "actions" }, boutonLigne),
    el("div", { class: "actions" }, ...boutons, el("a", { href: "#ecritures" }, "Retour à la liste")),
  );
  formulaire.addEventListener("input", table.recompter);
  formulaire.addEventListener("submit", (evenement) => evenement.preventDefault());
  table.recompter();
  return [...enTete(existante, nature), formulaire];
}
