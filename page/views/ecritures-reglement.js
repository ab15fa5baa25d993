// The invoice a supplier payment settles, chosen among the supplier's open invoices: choosing one
// fills the amount and the reference, and the validated payment is matched with it when it pays
// it in full.

import { champ, el, remplacer } from "../core/dom.js";
import { afficherDate, formaterMontant } from "../logic/formats.js";
import { facturesOuvertes, lettrerPaiement } from "../logic/lettrage.js";
import { montantPourSaisie } from "../logic/saisie.js";
import { selection } from "./ecritures-commun.js";

const cle = (l) => `${l.ecriture}#${l.ligne}`;

// `champs` are the guided form's fields (tiers, piece); `montant` its amount field.
export function factureAReglerChamp(etat, champs, montant) {
  let factures = [];
  const zone = el("div", { class: "grille" });
  const choix = () => zone.querySelector("select");
  const dessiner = () => {
    factures = facturesOuvertes(etat.entreprise(), champs.tiers.value.replace(/\s+/g, " ").trim());
    const avant = choix()?.value ?? "";
    const liste = selection(
      { id: "saisie-facture-reglee" },
      factures.map((f) => [
        cle(f),
        `${f.piece || f.libelle} du ${afficherDate(f.date)} — ${formaterMontant(-f.montant)}`,
      ]),
      factures.some((f) => cle(f) === avant) ? avant : "",
      factures.length === 0 ? "Aucune facture ouverte de ce fournisseur" : "— aucune en particulier —",
    );
    liste.addEventListener("change", () => {
      const f = factures.find((x) => cle(x) === liste.value);
      if (!f) return;
      montant.value = montantPourSaisie(-f.montant);
      if (champs.piece.value.trim() === "") champs.piece.value = f.piece;
    });
    remplacer(
      zone,
      champ("Facture réglée", liste, "Le règlement exact d’une facture la lettre avec elle à la validation."),
    );
  };
  champs.tiers.addEventListener("change", dessiner);
  dessiner();
  const choisie = () => factures.find((x) => cle(x) === choix()?.value);
  return {
    zone,
    // The supplier account of the chosen invoice (a fixed asset's is 404), or nothing.
    compte: () => choisie()?.compte,
    // Inside the validation's change: the sentence to add to its message, or nothing.
    apresValidation(entreprise, validee, aujourdhui) {
      const f = choisie();
      if (!f) return "";
      const code = lettrerPaiement(entreprise, validee, f, aujourdhui);
      return code
        ? `Facture ${f.piece || f.libelle} lettrée (${code}).`
        : `Règlement partiel de la facture ${f.piece || f.libelle} : lettrez-le avec le solde dans la vue Lettrage.`;
    },
  };
}
