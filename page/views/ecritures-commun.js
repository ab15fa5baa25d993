// Parts shared by the entries' screens: form controls, the table of an entry's lines, the
// buttons that store an entry, and what the list remembers while a form is open.

import { action, annoncer, el } from "../core/dom.js";
import { dateLocaleIso } from "../logic/dates.js";
import { enregistrerBrouillon, totauxEcriture, validerEcriture } from "../logic/ecritures.js";
import { formaterMontant } from "../logic/formats.js";
import { listerComptes } from "../logic/pcg.js";

// What the list keeps while a form is open: its filter and page, and the message of the last save.
export const memoire = { entreprise: null, filtre: "", page: 0, message: null };

function options(paires, vide) {
  return [
    vide === undefined ? null : el("option", { value: "" }, vide),
    paires.map(([valeur, titre]) => el("option", { value: valeur }, titre)),
  ];
}

export function selection(proprietes, paires, valeur, vide) {
  const select = el("select", proprietes, options(paires, vide));
  select.value = valeur ?? "";
  return select;
}

export function entree(id, valeur = "", proprietes = {}) {
  return el("input", { id, type: "text", value: valeur, autocomplete: "off", ...proprietes });
}

export function montantEntree(id, valeur, proprietes = {}) {
  return entree(id, valeur, { inputMode: "decimal", class: "saisie-montant", size: 10, ...proprietes });
}

export function comptesPour(entreprise, classe) {
  return listerComptes(entreprise.comptes, classe ? [].concat(classe) : null).map(([n, t]) => [n, `${n} — ${t}`]);
}

// `list` is a read-only property of inputs: it can only be set as an attribute.
export function avecTiersConnus(champTiers) {
  champTiers.setAttribute("list", "tiers-connus");
  return champTiers;
}

export function tiersConnus(entreprise) {
  const noms = new Set();
  for (const e of entreprise.ecritures) if (e.tiers) noms.add(e.tiers);
  return el(
    "datalist",
    { id: "tiers-connus" },
    [...noms]
      .sort()
      .slice(0, 1000)
      .map((n) => el("option", { value: n })),
  );
}

export function tableauLignes(entreprise, lignes, id) {
  const { debit, credit } = totauxEcriture({ lignes });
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
          el("th", {}, "Compte"),
          el("th", {}, "Intitulé"),
          el("th", {}, "Libellé"),
          el("th", { class: "montant" }, "Débit"),
          el("th", { class: "montant" }, "Crédit"),
        ),
      ),
      el(
        "tbody",
        {},
        lignes.map((l) =>
          el(
            "tr",
            {},
            el("td", {}, l.compte),
            el("td", {}, entreprise.comptes[l.compte] ?? ""),
            el("td", {}, l.libelle ?? ""),
            el("td", { class: "montant" }, l.debit ? formaterMontant(l.debit) : ""),
            el("td", { class: "montant" }, l.credit ? formaterMontant(l.credit) : ""),
          ),
        ),
      ),
      el(
        "tfoot",
        {},
        el(
          "tr",
          {},
          el("th", { colSpan: 3 }, "Totaux"),
          el("td", { class: "montant" }, formaterMontant(debit)),
          el("td", { class: "montant" }, formaterMontant(credit)),
        ),
      ),
    ),
  );
}

// The buttons that store an entry: as a draft, or validated (numbered and locked).
// `apresValidation(entreprise, validee, aujourdhui)`, when given, runs in the same change as the
// validation and returns a sentence to add to its message.
export function boutonsEnregistrement(contexte, construire, apresValidation) {
  const { etat, naviguer } = contexte;
  const brouillon = el(
    "button",
    { type: "button", class: "secondaire", id: "saisie-brouillon" },
    "Enregistrer le brouillon",
  );
  const valider = el("button", { type: "button", id: "saisie-valider" }, "Valider");
  brouillon.addEventListener("click", () =>
    action(brouillon, async () => {
      await etat.modifier((doc, e) => enregistrerBrouillon(e, construire(e)));
      memoire.message = "Brouillon enregistré.";
      annoncer(memoire.message);
      naviguer("ecritures");
    }),
  );
  valider.addEventListener("click", () =>
    action(valider, async () => {
      const aujourdhui = dateLocaleIso();
      const { validee, suite } = await etat.modifier((doc, e) => {
        const v = validerEcriture(e, construire(e), aujourdhui);
        return { validee: v, suite: apresValidation?.(e, v, aujourdhui) };
      });
      memoire.message = `Écriture n° ${validee.numero} validée.${suite ? ` ${suite}` : ""}`;
      annoncer(memoire.message);
      naviguer("ecritures");
    }),
  );
  return [brouillon, valider];
}
