// A validated entry, read-only: it can no longer be changed nor deleted; documents can still be
// attached to it.

import { el } from "../core/dom.js";
import { MODES_REGLEMENT, NATURES } from "../logic/ecritures.js";
import { afficherDate } from "../logic/formats.js";
import { tableauLignes } from "./ecritures-commun.js";
import { sectionJustificatifs } from "./ecritures-justificatifs.js";

// "411 : B, le 10/03/2026" for each matched line.
function lettrages(ecriture) {
  return ecriture.lignes
    .filter((l) => l.lettrage)
    .map((l) => `${l.compte} : ${l.lettrage}${l.dateLettrage ? `, le ${afficherDate(l.dateLettrage)}` : ""}`)
    .join(" ; ");
}

export function lecture(etat, ecriture) {
  const entreprise = etat.entreprise();
  const details = [
    ["Nature", NATURES[ecriture.nature] ?? ""],
    ["Journal", `${ecriture.journal} — ${entreprise.journaux[ecriture.journal] ?? ""}`],
    ["Date", afficherDate(ecriture.date)],
    ["Libellé", ecriture.libelle],
    ["Pièce", ecriture.piece ? `${ecriture.piece.ref} du ${afficherDate(ecriture.piece.date ?? ecriture.date)}` : ""],
    ["Tiers", ecriture.tiers ?? ""],
    ["Mode de règlement", MODES_REGLEMENT[ecriture.reglement] ?? ""],
    ["Lettrage", lettrages(ecriture)],
    ["Numéro avant la numérotation par exercice", ecriture.ancienNumero ?? ""],
  ].filter(([, valeur]) => valeur);
  return [
    el("h1", {}, `Écriture n° ${ecriture.numero}`),
    el(
      "p",
      { class: "info" },
      `Validée le ${afficherDate(ecriture.validation)} : elle ne peut plus être modifiée ni supprimée.`,
    ),
    el(
      "dl",
      { class: "details", id: "ecriture-details" },
      details.map(([terme, valeur]) => [el("dt", {}, terme), el("dd", {}, valeur)]),
    ),
    tableauLignes(entreprise, ecriture.lignes, "ecriture-lignes"),
    sectionJustificatifs(etat, ecriture),
    el("div", { class: "actions" }, el("a", { href: "#ecritures" }, "Retour à la liste")),
  ];
}
