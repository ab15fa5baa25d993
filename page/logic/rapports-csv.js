// The reports as rows for a spreadsheet (see csv.js for the cells: numbers are cents). One row per
// line of the report, each carrying what identifies it, so that the rows can be sorted and
// filtered there; an amount absent from a line is an empty cell, a total is always written.

import { formaterDateFrancaise } from "./dates.js";
import { formaterTaux } from "./tva.js";
import { MENTION_FRANCHISE, nomDuResultat, soldes } from "./rapports.js";

function date(iso) {
  return /^\d{4}-\d{2}-\d{2}$/.test(iso ?? "") ? formaterDateFrancaise(iso) : (iso ?? "");
}

function siPresent(centimes) {
  return centimes ? centimes : null;
}

// entrees: those of journal(), possibly filtered; intitules: the company's account titles.
export function lignesJournal(entrees, intitules = {}) {
  const lignes = [
    [
      "Date",
      "Numéro",
      "Journal",
      "Pièce",
      "Libellé de l’écriture",
      "Compte",
      "Intitulé du compte",
      "Libellé de la ligne",
      "Débit",
      "Crédit",
      "État",
    ],
  ];
  for (const { ecriture: e, brouillon } of entrees) {
    for (const l of e.lignes ?? []) {
      lignes.push([
        date(e.date),
        e.numero ?? "",
        e.journal ?? "",
        e.piece?.ref ?? "",
        e.libelle ?? "",
        l.compte,
        intitules[l.compte] ?? "",
        l.libelle ?? "",
        siPresent(l.debit),
        siPresent(l.credit),
        brouillon ? "Brouillon" : "Validée",
      ]);
    }
  }
  return lignes;
}

export function lignesGrandLivre(livre) {
  const lignes = [
    [
      "Compte",
      "Intitulé",
      "Date",
      "Numéro",
      "Journal",
      "Pièce",
      "Libellé",
      "Débit",
      "Crédit",
      "Solde débiteur",
      "Solde créditeur",
    ],
  ];
  for (const c of livre.comptes) {
    for (const l of c.lignes) {
      const { soldeDebiteur, soldeCrediteur } = soldes(l.solde, 0);
      lignes.push([
        c.compte,
        c.intitule,
        date(l.ecriture.date),
        l.ecriture.numero ?? "",
        l.ecriture.journal ?? "",
        l.ecriture.piece?.ref ?? "",
        l.libelle,
        siPresent(l.debit),
        siPresent(l.credit),
        soldeDebiteur,
        soldeCrediteur,
      ]);
    }
    const { soldeDebiteur, soldeCrediteur } = soldes(c.debit, c.credit);
    lignes.push([
      c.compte,
      c.intitule,
      "",
      "",
      "",
      "",
      `Total du compte ${c.compte}`,
      c.debit,
      c.credit,
      soldeDebiteur,
      soldeCrediteur,
    ]);
  }
  lignes.push(["", "", "", "", "", "", "Total général", livre.debit, livre.credit, null, null]);
  return lignes;
}

export function lignesBalance(b) {
  const lignes = [["Compte", "Intitulé", "Débit", "Crédit", "Solde débiteur", "Solde créditeur"]];
  for (const c of b.comptes) lignes.push([c.compte, c.intitule, c.debit, c.credit, c.soldeDebiteur, c.soldeCrediteur]);
  const t = b.totaux;
  lignes.push(["Total", "", t.debit, t.credit, t.soldeDebiteur, t.soldeCrediteur]);
  return lignes;
}

export function lignesResultat(resultat, regime) {
  const lignes = [["Catégorie", "Rubrique", "Compte", "Intitulé", "Montant"]];
  for (const s of resultat.sections) {
    for (const [categorie, rubriques, total] of [
      [s.titreCharges, s.charges, s.totalCharges],
      [s.titreProduits, s.produits, s.totalProduits],
    ]) {
      if (rubriques.length === 0) continue;
      for (const r of rubriques) {
        for (const c of r.comptes) lignes.push([categorie, `${r.code} ${r.titre}`, c.compte, c.intitule, c.montant]);
        lignes.push([categorie, `Total ${r.code} ${r.titre}`, "", "", r.total]);
      }
      lignes.push([`Total : ${categorie}`, "", "", "", total]);
    }
    if (s.titreResultat) lignes.push([s.titreResultat, "", "", "", s.resultat]);
  }
  lignes.push(["Total des charges", "", "", "", resultat.totalCharges]);
  lignes.push(["Total des produits", "", "", "", resultat.totalProduits]);
  lignes.push([
    `Résultat de l’exercice (${nomDuResultat(resultat.resultat, regime).toLowerCase()})`,
    "",
    "",
    "",
    resultat.resultat,
  ]);
  return lignes;
}

// The periods, then the bases per rate of the year and, in the simplified regime, the instalments.
export function lignesTVA(synthese) {
  if (synthese.franchise) return [[`${MENTION_FRANCHISE} : aucune TVA n’est facturée ni déduite.`]];
  const lignes = [
    ["Période", "Du", "Au", "TVA collectée", "TVA autoliquidée", "TVA déductible", "TVA due", "Crédit de TVA"],
  ];
  const ligne = (titre, du, au, p) => [
    titre,
    du,
    au,
    p.collectee,
    p.autoliquidee,
    p.deductible,
    p.solde > 0 ? p.solde : 0,
    p.solde < 0 ? -p.solde : 0,
  ];
  for (const p of synthese.periodes) lignes.push(ligne(p.titre, date(p.debut), date(p.fin), p));
  lignes.push(ligne("Total de l’exercice", "", "", synthese.totaux));
  const taux = (t) => (t === null ? "Taux non précisé" : formaterTaux(t).replace("\u00A0", " "));
  const parPeriode = synthese.par === "exercice" ? [] : synthese.periodes;
  for (const p of [...parPeriode, { ...synthese.totaux, debut: "", fin: "" }]) {
    for (const [titre, liste] of [
      ["TVA collectée", p.parTaux],
      ["TVA autoliquidée", p.autoliquidation],
    ]) {
      for (const t of liste)
        lignes.push([`${titre} ${taux(t.taux)}`, date(p.debut), date(p.fin), "Base HT", t.base, "TVA", t.tva]);
    }
  }
  const a = synthese.acomptes;
  if (a?.connue) {
    lignes.push(["TVA de référence de l’exercice précédent", "", "", a.reference]);
    lignes.push(["Acompte de juillet (55 %)", "", "", a.juillet]);
    lignes.push(["Acompte de décembre (40 %)", "", "", a.decembre]);
    lignes.push(["Solde après acomptes", "", "", a.solde]);
  }
  return lignes;
}
