// Matching on the accounts of suppliers and customers: the proposed matches, the open items to
// tick and match by hand, and the matches made, which can be undone.
// Parameter: `compte` opens that account.

import { action, annoncer, el, remplacer } from "../core/dom.js";
import { dateLocaleIso } from "../logic/dates.js";
import { afficherDate, formaterMontant } from "../logic/formats.js";
import {
  comptesAvecLignes,
  delettrer,
  groupesLettres,
  lettrer,
  lignesOuvertes,
  proposerLettrages,
} from "../logic/lettrage.js";
import { sommer } from "../logic/argent.js";
import { selection } from "./ecritures-commun.js";

// Beyond this many open items, the list asks for a third party rather than growing unread.
const LIGNES_MONTREES = 300;

const reference = (l) => ({ ecriture: l.ecriture, ligne: l.ligne });
const cle = (l) => `${l.ecriture}#${l.ligne}`;

function montants(l) {
  return [
    el("td", { class: "montant" }, l.montant > 0 ? formaterMontant(l.montant) : ""),
    el("td", { class: "montant" }, l.montant < 0 ? formaterMontant(-l.montant) : ""),
  ];
}

function enTetes(...titres) {
  return el(
    "thead",
    {},
    el(
      "tr",
      {},
      titres.map((t) => el("th", t === "Débit" || t === "Crédit" ? { class: "montant" } : {}, t)),
    ),
  );
}

function celluleLigne(l) {
  return [
    el("td", {}, afficherDate(l.date)),
    el("td", {}, l.piece),
    el("td", {}, l.tiers),
    el("td", {}, l.libelle),
    ...montants(l),
  ];
}

function sectionPropositions(vue, compte) {
  const propositions = proposerLettrages(vue.entreprise(), compte);
  const titre = el("h2", {}, "Propositions");
  if (propositions.length === 0) return [titre, el("p", {}, "Aucun rapprochement évident sur ce compte.")];
  return [
    titre,
    el(
      "ul",
      { class: "lettrage-propositions", id: "lettrage-propositions" },
      propositions.slice(0, 50).map((p) => {
        const bouton = el("button", { type: "button", class: "secondaire" }, "Lettrer");
        bouton.addEventListener("click", () => action(bouton, () => vue.lettrer(p.lignes.map(reference))));
        const total = sommer(p.lignes.filter((l) => l.montant > 0).map((l) => l.montant));
        return el(
          "li",
          {},
          el("strong", {}, p.tiers || "(sans tiers)"),
          ` — ${formaterMontant(total)} — ${p.raison} : `,
          p.lignes.map((l) => `${l.piece || l.libelle} du ${afficherDate(l.date)}`).join(", "),
          " ",
          bouton,
        );
      }),
    ),
  ];
}

function sectionOuvertes(vue, compte) {
  const toutes = lignesOuvertes(vue.entreprise(), compte);
  const tiers = [...new Set(toutes.map((l) => l.tiers))].sort();
  const filtre = selection(
    { id: "lettrage-tiers" },
    tiers.map((t) => [t, t || "(sans tiers)"]),
    vue.tiers ?? "",
    "Tous les tiers",
  );
  filtre.addEventListener("change", () => {
    vue.tiers = filtre.value === "" ? undefined : filtre.value;
    vue.dessiner();
  });
  const lignes = toutes.filter((l) => vue.tiers === undefined || l.tiers === vue.tiers);
  const cochees = new Map();
  const solde = el("p", { id: "lettrage-solde", "aria-live": "polite" });
  const bouton = el("button", { type: "button", id: "lettrage-lettrer" }, "Lettrer la sélection");
  const recompter = () => {
    const s = sommer([...cochees.values()].map((l) => l.montant));
    solde.textContent =
      cochees.size === 0
        ? "Cochez les lignes qui se règlent entre elles."
        : `${cochees.size} ligne${cochees.size > 1 ? "s" : ""} cochée${cochees.size > 1 ? "s" : ""}, ` +
          (s === 0 ? "solde nul : elles peuvent être lettrées." : `écart de ${formaterMontant(Math.abs(s))}.`);
    bouton.disabled = cochees.size < 2 || s !== 0;
  };
  bouton.addEventListener("click", () => action(bouton, () => vue.lettrer([...cochees.values()].map(reference))));
  const rangees = lignes.slice(0, LIGNES_MONTREES).map((l) => {
    const case_ = el("input", { type: "checkbox", "aria-label": `Cocher ${l.piece || l.libelle}` });
    case_.addEventListener("change", () => {
      if (case_.checked) cochees.set(cle(l), l);
      else cochees.delete(cle(l));
      recompter();
    });
    return el("tr", {}, el("td", {}, case_), celluleLigne(l));
  });
  recompter();
  return [
    el("h2", {}, "Lignes non lettrées"),
    el(
      "div",
      { class: "grille" },
      el("div", { class: "champ" }, el("label", { for: "lettrage-tiers" }, "Tiers"), filtre),
    ),
    lignes.length === 0
      ? el("p", {}, "Toutes les lignes de ce compte sont lettrées.")
      : el(
          "div",
          { class: "tableau" },
          el(
            "table",
            { id: "lettrage-ouvertes" },
            enTetes("", "Date", "Pièce", "Tiers", "Libellé", "Débit", "Crédit"),
            el("tbody", {}, rangees),
          ),
        ),
    lignes.length > LIGNES_MONTREES
      ? el("p", { class: "info" }, `Seules les ${LIGNES_MONTREES} plus anciennes sont montrées : choisissez un tiers.`)
      : null,
    solde,
    el("div", { class: "actions" }, bouton),
  ];
}

function sectionLettrees(vue, compte) {
  const groupes = groupesLettres(vue.entreprise(), compte).reverse();
  const titre = el("h2", {}, "Lettrages faits");
  if (groupes.length === 0) return [titre, el("p", {}, "Aucun lettrage sur ce compte.")];
  return [
    titre,
    el(
      "div",
      { class: "tableau" },
      el(
        "table",
        { id: "lettrage-groupes" },
        enTetes("Code", "Lettré le", "Tiers", "Lignes", "Montant", ""),
        el(
          "tbody",
          {},
          groupes.slice(0, LIGNES_MONTREES).map((g) => {
            const bouton = el("button", { type: "button", class: "secondaire" }, "Délettrer");
            bouton.addEventListener("click", () => action(bouton, () => vue.delettrer(g.code)));
            return el(
              "tr",
              {},
              el("td", {}, g.code),
              el("td", {}, g.date ? afficherDate(g.date) : ""),
              el("td", {}, g.lignes[0]?.tiers ?? ""),
              el("td", {}, g.lignes.map((l) => l.piece || l.libelle).join(", ")),
              el(
                "td",
                { class: "montant" },
                formaterMontant(sommer(g.lignes.filter((l) => l.montant > 0).map((l) => l.montant))),
              ),
              el("td", {}, bouton),
            );
          }),
        ),
      ),
    ),
  ];
}

export function afficher(conteneur, { etat, parametres }) {
  const vue = { entreprise: () => etat.entreprise(), tiers: undefined, compte: parametres?.compte };
  const zone = el("div", { id: "lettrage-zone" });

  vue.lettrer = async (references) => {
    const code = await etat.modifier((doc, e) => lettrer(e, references, dateLocaleIso()));
    annoncer(`Lignes lettrées ${code}.`);
    vue.dessiner();
  };
  vue.delettrer = async (code) => {
    await etat.modifier((doc, e) => delettrer(e, vue.compte, code));
    annoncer(`Lettrage ${code} défait.`);
    vue.dessiner();
  };
  vue.dessiner = () => {
    const comptes = comptesAvecLignes(vue.entreprise());
    if (!comptes.includes(vue.compte)) vue.compte = comptes[0];
    if (vue.compte === undefined) {
      remplacer(
        zone,
        el("p", {}, "Aucune écriture validée ne porte encore sur un compte de fournisseur ou de client."),
      );
      return;
    }
    const choix = selection(
      { id: "lettrage-compte" },
      comptes.map((c) => [c, `${c} — ${vue.entreprise().comptes[c] ?? ""}`]),
      vue.compte,
    );
    choix.addEventListener("change", () => {
      vue.compte = choix.value;
      vue.tiers = undefined;
      vue.dessiner();
    });
    remplacer(
      zone,
      el(
        "div",
        { class: "grille" },
        el("div", { class: "champ" }, el("label", { for: "lettrage-compte" }, "Compte"), choix),
      ),
      sectionPropositions(vue, vue.compte),
      sectionOuvertes(vue, vue.compte),
      sectionLettrees(vue, vue.compte),
    );
  };

  remplacer(
    conteneur,
    el("h1", {}, "Lettrage"),
    el(
      "p",
      { class: "info" },
      "Rapprochez les factures et les règlements qui se soldent entre eux. " +
        "Le lettrage ne change ni les montants ni les numéros des écritures validées.",
    ),
    zone,
  );
  vue.dessiner();
}
