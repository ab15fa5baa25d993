// The guided forms (purchase, sale, receipt, paid expense, supplier payment): the user gives the amounts, the
// form builds the lines.

import { champ, el, remplacer } from "../core/dom.js";
import { dateLocaleIso } from "../logic/dates.js";
import {
  ecritureAchat,
  ecritureDepense,
  ecritureEncaissement,
  ecritureReglementFournisseur,
  ecritureVente,
  MODES_REGLEMENT,
} from "../logic/ecritures.js";
import { afficherDate } from "../logic/formats.js";
import { AUTOLIQUIDATIONS, ecritureAchatAutoliquidee } from "../logic/autoliquidation.js";
import { ACTIVITES } from "../logic/ventes.js";
import { nouvelIdentifiant } from "../logic/identifiants.js";
import { lireDateSaisie, lireMontantSaisi } from "../logic/saisie.js";
import { formaterTaux, TAUX_FRANCE } from "../logic/tva.js";
import {
  avecTiersConnus,
  boutonsEnregistrement,
  comptesPour,
  entree,
  montantEntree,
  selection,
  tableauLignes,
  tiersConnus,
} from "./ecritures-commun.js";
import { factureAReglerChamp } from "./ecritures-reglement.js";

export const GUIDEES = Object.freeze({
  achat: {
    titre: "Nouvel achat",
    tiers: "Fournisseur",
    nature: "Nature de l’achat",
    // Charges, and fixed assets bought (intangible or tangible).
    classe: ["6", "20", "21"],
    compte: "Compte de charge ou d’immobilisation",
    construire: ecritureAchat,
    montants: true,
    reglement: {
      vide: "Pas encore réglé",
      aide: "Un mode de règlement indique un achat payé comptant, sorti de la banque ou de la caisse.",
    },
  },
  vente: {
    titre: "Nouvelle vente",
    tiers: "Client",
    nature: "Nature de la vente",
    classe: "7",
    compte: "Compte de produit",
    construire: ecritureVente,
    montants: true,
    reglement: {
      vide: "À crédit : le client paiera plus tard",
      aide: "Un mode de règlement indique une vente payée comptant.",
    },
  },
  encaissement: {
    titre: "Nouvel encaissement",
    tiers: "Client",
    nature: "Objet de l’encaissement",
    construire: ecritureEncaissement,
    montants: false,
    montant: "Montant encaissé",
    reglement: { aide: "Les espèces vont en caisse, les autres modes en banque." },
  },
  depense: {
    titre: "Nouvelle dépense payée",
    tiers: "Fournisseur",
    nature: "Nature de la dépense",
    classe: "6",
    compte: "Compte de charge",
    construire: ecritureDepense,
    montants: true,
    reglement: { aide: "Les espèces sortent de la caisse, les autres modes de la banque." },
  },
  reglementFournisseur: {
    titre: "Nouveau règlement fournisseur",
    tiers: "Fournisseur",
    nature: "Objet du règlement",
    construire: ecritureReglementFournisseur,
    montants: false,
    montant: "Montant réglé",
    reglement: { aide: "Les espèces sortent de la caisse, les autres modes de la banque." },
  },
});

function ligneMontant(i, avecTaux, retirer) {
  const taux = avecTaux
    ? selection(
        { id: `saisie-taux-${i}` },
        [...TAUX_FRANCE, 0].map((t) => [String(t), formaterTaux(t)]),
        "2000",
      )
    : null;
  const montant = montantEntree(`saisie-montant-${i}`, "");
  const bouton = el(
    "button",
    { type: "button", class: "secondaire", "aria-label": `Retirer le montant ${i + 1}` },
    "Retirer",
  );
  const ligne = el(
    "div",
    { class: "ligne-montant" },
    taux ? champ("Taux de TVA", taux) : null,
    champ("Montant", montant),
    el("div", { class: "retirer" }, bouton),
  );
  bouton.addEventListener("click", () => retirer(ligne));
  return { ligne, taux, montant, bouton };
}

// The fields every guided form has; the account only where the nature names its class.
function champsDeBase(entreprise, nature, modele) {
  return {
    tiers: avecTiersConnus(entree("saisie-tiers", "", { required: true })),
    date: entree("saisie-date", afficherDate(dateLocaleIso()), { placeholder: "jj/mm/aaaa", class: "saisie-date" }),
    piece: entree("saisie-piece", "", { placeholder: "n° de facture, de reçu…" }),
    libelle: entree("saisie-libelle", "", {
      placeholder: nature === "vente" ? "prestation, marchandise…" : "objet de l’opération",
    }),
    compte: modele.classe
      ? selection({ id: "saisie-compte" }, comptesPour(entreprise, modele.classe), "", "— choisir —")
      : null,
    reglement: selection(
      { id: "saisie-reglement" },
      Object.entries(MODES_REGLEMENT),
      modele.reglement.vide === undefined ? "virement" : "",
      modele.reglement.vide,
    ),
    autoliquidation:
      nature === "achat" && entreprise.tva !== "franchise"
        ? selection(
            { id: "saisie-autoliquidation" },
            Object.entries(AUTOLIQUIDATIONS),
            "",
            "Non : la facture porte la TVA",
          )
        : null,
    activite:
      nature === "vente"
        ? selection({ id: "saisie-activite" }, Object.entries(ACTIVITES), "", "Selon le compte de produit")
        : null,
  };
}

// Amounts: one per VAT rate, given HT or TTC (`parTaux`); otherwise a single amount (receipts,
// and everything under franchise, where no VAT is counted).
function zoneDesMontants(parTaux, surChangement) {
  const mode = parTaux
    ? selection(
        { id: "saisie-mode" },
        [
          ["ht", "hors taxes (HT)"],
          ["ttc", "toutes taxes comprises (TTC)"],
        ],
        "ht",
      )
    : null;
  const lignes = [];
  const zone = el("div", { class: "montants" });
  const seul = parTaux ? null : montantEntree("saisie-montant", "");
  const boutonAjout = parTaux
    ? el("button", { type: "button", class: "secondaire", id: "saisie-ajouter-taux" }, "Ajouter un taux")
    : null;
  let compteur = 0;
  const retirer = (ligne) => {
    lignes.splice(
      lignes.findIndex((m) => m.ligne === ligne),
      1,
    );
    ligne.remove();
    surChangement();
  };
  const ajouter = () => {
    const m = ligneMontant(compteur++, parTaux, retirer);
    lignes.push(m);
    zone.append(m.ligne);
    return m;
  };
  if (parTaux) {
    ajouter();
    boutonAjout.addEventListener("click", () => {
      ajouter().montant.focus();
      surChangement();
    });
  }
  return {
    mode,
    zone,
    seul,
    boutonAjout,
    // The labels follow the HT / TTC choice; the last amount left cannot be removed.
    actualiser() {
      for (const m of lignes) {
        m.montant.closest(".champ").querySelector("label").textContent =
          mode.value === "ht" ? "Montant HT" : "Montant TTC";
        m.bouton.disabled = lignes.length === 1;
      }
    },
    lire(saisie, modele) {
      if (!modele.montants) saisie.montant = lireMontantSaisi(seul.value, "Le montant");
      else if (!parTaux) saisie.ttc = lireMontantSaisi(seul.value, "Le montant");
      else {
        const lues = lignes.map((m, i) => ({
          taux: Number(m.taux.value),
          montant: lireMontantSaisi(m.montant.value, lignes.length > 1 ? `Le montant ${i + 1}` : "Le montant"),
        }));
        if (mode.value === "ht") saisie.lignesHT = lues.map(({ taux, montant }) => ({ taux, ht: montant }));
        else saisie.lignesTTC = lues.map(({ taux, montant }) => ({ taux, ttc: montant }));
      }
    },
  };
}

// The entry the form describes, built for the company `e` it is stored in.
function constructeur(modele, id, champs, montants) {
  const { tiers, date, piece, libelle, compte, reglement } = champs;
  return (e) => {
    const saisie = {
      id,
      entreprise: e,
      date: lireDateSaisie(date.value),
      piece: piece.value,
      libelle: libelle.value,
      fournisseur: tiers.value,
      client: tiers.value,
      reglement: reglement.value || undefined,
    };
    const classes = [].concat(modele.classe ?? []);
    if (classes.includes("6")) saisie.compteCharge = compte.value;
    if (classes.includes("7")) saisie.compteProduit = compte.value;
    if (champs.compteFournisseur) saisie.compteFournisseur = champs.compteFournisseur();
    montants.lire(saisie, modele);
    if (champs.autoliquidation?.value) {
      saisie.autoliquidation = champs.autoliquidation.value;
      return ecritureAchatAutoliquidee(saisie);
    }
    const ecriture = modele.construire(saisie);
    if (champs.activite?.value) ecriture.activite = champs.activite.value;
    return ecriture;
  };
}

// The lines the entry will have, or why it cannot be built yet.
function dessinerApercu(apercu, entreprise, construire) {
  try {
    remplacer(apercu, tableauLignes(entreprise, construire(entreprise).lignes, "saisie-lignes-calculees"));
  } catch (e) {
    remplacer(apercu, el("p", { class: "apercu-attente" }, e.message));
  }
}

function mentionFranchise(nature) {
  return el(
    "p",
    { class: "info" },
    nature === "vente"
      ? "TVA non applicable, art. 293 B du CGI : la vente s’enregistre sans TVA."
      : "Entreprise en franchise en base de TVA : la TVA payée n’est pas récupérable, l’achat est compté TTC.",
  );
}

function grilleDesChamps(nature, modele, champs, montants, parTaux) {
  const { tiers, date, piece, libelle, compte, reglement } = champs;
  return [
    el(
      "div",
      { class: "grille" },
      champ(modele.tiers, tiers),
      champ("Date", date),
      champ("Référence de la pièce", piece),
      champ(modele.nature, libelle, "Sert de libellé à l’écriture."),
    ),
    el(
      "div",
      { class: "grille" },
      compte ? champ(modele.compte, compte) : null,
      champ(modele.reglement.vide === undefined ? "Mode de règlement" : "Règlement", reglement, modele.reglement.aide),
      parTaux ? champ("Montants saisis", montants.mode) : null,
      champs.autoliquidation
        ? champ(
            "Autoliquidation",
            champs.autoliquidation,
            "TVA due par l’acheteur et déduite par lui : achats dans l’UE, services hors UE, sous-traitance du bâtiment.",
          )
        : null,
      champs.activite ? champ("Activité", champs.activite, "Pour les recettes à déclarer par activité.") : null,
      parTaux ? null : champ(modele.montant ?? (nature === "vente" ? "Montant" : "Montant TTC"), montants.seul),
    ),
  ];
}

export function formulaireGuide(contexte, nature) {
  const entreprise = contexte.etat.entreprise();
  const modele = GUIDEES[nature];
  const franchise = entreprise.tva === "franchise";
  const parTaux = modele.montants && !franchise;
  const champs = champsDeBase(entreprise, nature, modele);
  const apercu = el("div", { id: "saisie-apercu" });
  const montants = zoneDesMontants(parTaux, () => miseAJour());
  const construire = constructeur(modele, nouvelIdentifiant("ecriture"), champs, montants);
  const facture = nature === "reglementFournisseur" ? factureAReglerChamp(contexte.etat, champs, montants.seul) : null;
  if (facture) champs.compteFournisseur = facture.compte;
  const miseAJour = () => {
    montants.actualiser();
    dessinerApercu(apercu, entreprise, construire);
  };

  const formulaire = el(
    "form",
    { id: `saisie-${nature}`, novalidate: true },
    tiersConnus(entreprise),
    grilleDesChamps(nature, modele, champs, montants, parTaux),
    facture?.zone,
    franchise && modele.montants ? mentionFranchise(nature) : null,
    parTaux ? montants.zone : null,
    montants.boutonAjout ? el("div", { class: "actions" }, montants.boutonAjout) : null,
    el("h2", {}, "Lignes de l’écriture"),
    apercu,
    el(
      "div",
      { class: "actions" },
      ...boutonsEnregistrement(contexte, construire, facture?.apresValidation),
      el("a", { href: "#ecritures" }, "Annuler"),
    ),
  );
  formulaire.addEventListener("input", miseAJour);
  formulaire.addEventListener("change", miseAJour);
  formulaire.addEventListener("submit", (evenement) => evenement.preventDefault());
  miseAJour();
  return [el("h1", {}, modele.titre), formulaire];
}
