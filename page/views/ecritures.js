// The company's entries: the list with its filter, the guided forms (purchase, sale, receipt,
// paid expense), the free double-entry form, which is also where drafts are edited, and the
// read-only view of a validated entry.
//   #ecritures                  the list
//   #ecritures?nouvelle=achat   a new entry of that nature ("libre" for free double entry)
//   #ecritures?id=…             one entry: editable while a draft, read-only once validated

import { action, annoncer, champ, el, remplacer } from "../core/dom.js";
import { nouvelIdentifiant } from "../logic/identifiants.js";
import { confirmer } from "../core/confirmer.js";
import { formaterTaux, TAUX_FRANCE } from "../logic/tva.js";
import { listerComptes } from "../logic/pcg.js";
import {
  ecritureAchat, ecritureDepense, ecritureEncaissement, ecritureLibre, ecritureVente, enregistrerBrouillon,
  MODES_REGLEMENT, NATURES, ordonnerEcritures, supprimerBrouillon, totauxEcriture, validerEcriture,
} from "../logic/ecritures.js";
import { filtrerEcritures, texteRecherche } from "../logic/recherche.js";
import { lireDateSaisie, lireMontantSaisi, montantPourSaisie } from "../logic/saisie.js";
import { afficherDate, formaterEntier, formaterMontant } from "../logic/formats.js";
import { dateLocaleIso } from "../logic/dates.js";

const PAR_PAGE = 100;
const ATTENTE_FILTRE = 150;

// What the list keeps while a form is open: its filter and page, and the message of the last save.
const memoire = { entreprise: null, filtre: "", page: 0, message: null };

const GUIDEES = Object.freeze({
  achat: { titre: "Nouvel achat", tiers: "Fournisseur", nature: "Nature de l’achat", classe: "6", compte: "Compte de charge", construire: ecritureAchat, montants: true,
    reglement: { vide: "Pas encore réglé", aide: "Facultatif : le mode de paiement prévu ou utilisé." } },
  vente: { titre: "Nouvelle vente", tiers: "Client", nature: "Nature de la vente", classe: "7", compte: "Compte de produit", construire: ecritureVente, montants: true,
    reglement: { vide: "À crédit : le client paiera plus tard", aide: "Un mode de règlement indique une vente payée comptant." } },
  encaissement: { titre: "Nouvel encaissement", tiers: "Client", nature: "Objet de l’encaissement", construire: ecritureEncaissement, montants: false,
    reglement: { aide: "Les espèces vont en caisse, les autres modes en banque." } },
  depense: { titre: "Nouvelle dépense payée", tiers: "Fournisseur", nature: "Nature de la dépense", classe: "6", compte: "Compte de charge", construire: ecritureDepense, montants: true,
    reglement: { aide: "Les espèces sortent de la caisse, les autres modes de la banque." } },
});

function options(paires, vide) {
  return [vide === undefined ? null : el("option", { value: "" }, vide), paires.map(([valeur, titre]) => el("option", { value: valeur }, titre))];
}

function selection(proprietes, paires, valeur, vide) {
  const select = el("select", proprietes, options(paires, vide));
  select.value = valeur ?? "";
  return select;
}

function entree(id, valeur = "", proprietes = {}) {
  return el("input", { id, type: "text", value: valeur, autocomplete: "off", ...proprietes });
}

function montantEntree(id, valeur, proprietes = {}) {
  return entree(id, valeur, { inputMode: "decimal", class: "saisie-montant", size: 10, ...proprietes });
}

function comptesPour(entreprise, classe) {
  return listerComptes(entreprise.comptes, classe ? [classe] : null).map(([n, t]) => [n, `${n} — ${t}`]);
}

// `list` is a read-only property of inputs: it can only be set as an attribute.
function avecTiersConnus(champTiers) {
  champTiers.setAttribute("list", "tiers-connus");
  return champTiers;
}

function tiersConnus(entreprise) {
  const noms = new Set();
  for (const e of entreprise.ecritures) if (e.tiers) noms.add(e.tiers);
  return el("datalist", { id: "tiers-connus" }, [...noms].sort().slice(0, 1000).map((n) => el("option", { value: n })));
}

function tableauLignes(entreprise, lignes, id) {
  const { debit, credit } = totauxEcriture({ lignes });
  return el("div", { class: "tableau" }, el("table", { id },
    el("thead", {}, el("tr", {}, el("th", {}, "Compte"), el("th", {}, "Intitulé"), el("th", {}, "Libellé"),
      el("th", { class: "montant" }, "Débit"), el("th", { class: "montant" }, "Crédit"))),
    el("tbody", {}, lignes.map((l) => el("tr", {},
      el("td", {}, l.compte), el("td", {}, entreprise.comptes[l.compte] ?? ""), el("td", {}, l.libelle ?? ""),
      el("td", { class: "montant" }, l.debit ? formaterMontant(l.debit) : ""),
      el("td", { class: "montant" }, l.credit ? formaterMontant(l.credit) : "")))),
    el("tfoot", {}, el("tr", {}, el("th", { colSpan: 3 }, "Totaux"),
      el("td", { class: "montant" }, formaterMontant(debit)), el("td", { class: "montant" }, formaterMontant(credit))))));
}

// The buttons that store an entry: as a draft, or validated (numbered and locked).
function boutonsEnregistrement(contexte, construire) {
  const { etat, naviguer } = contexte;
  const brouillon = el("button", { type: "button", class: "secondaire", id: "saisie-brouillon" }, "Enregistrer le brouillon");
  const valider = el("button", { type: "button", id: "saisie-valider" }, "Valider");
  brouillon.addEventListener("click", () => action(brouillon, async () => {
    await etat.modifier((doc, e) => enregistrerBrouillon(e, construire(e)));
    memoire.message = "Brouillon enregistré.";
    annoncer(memoire.message);
    naviguer("ecritures");
  }));
  valider.addEventListener("click", () => action(valider, async () => {
    const validee = await etat.modifier((doc, e) => validerEcriture(e, construire(e), dateLocaleIso()));
    memoire.message = `Écriture n° ${validee.numero} validée.`;
    annoncer(memoire.message);
    naviguer("ecritures");
  }));
  return [brouillon, valider];
}

// --- Guided forms ---------------------------------------------------------------------------

function ligneMontant(i, avecTaux, retirer) {
  const taux = avecTaux
    ? selection({ id: `saisie-taux-${i}` }, [...TAUX_FRANCE, 0].map((t) => [String(t), formaterTaux(t)]), "2000")
    : null;
  const montant = montantEntree(`saisie-montant-${i}`, "");
  const bouton = el("button", { type: "button", class: "secondaire", "aria-label": `Retirer le montant ${i + 1}` }, "Retirer");
  const ligne = el("div", { class: "ligne-montant" },
    taux ? champ("Taux de TVA", taux) : null, champ("Montant", montant), el("div", { class: "retirer" }, bouton));
  bouton.addEventListener("click", () => retirer(ligne));
  return { ligne, taux, montant, bouton };
}

function formulaireGuide(contexte, nature) {
  const { etat } = contexte;
  const entreprise = etat.entreprise();
  const modele = GUIDEES[nature];
  const franchise = entreprise.tva === "franchise";
  const id = nouvelIdentifiant("ecriture");

  const tiers = avecTiersConnus(entree("saisie-tiers", "", { required: true }));
  const date = entree("saisie-date", afficherDate(dateLocaleIso()), { placeholder: "jj/mm/aaaa", class: "saisie-date" });
  const piece = entree("saisie-piece", "", { placeholder: "n° de facture, de reçu…" });
  const libelle = entree("saisie-libelle", "", { placeholder: nature === "vente" ? "prestation, marchandise…" : "objet de l’opération" });
  const compte = modele.classe
    ? selection({ id: "saisie-compte" }, comptesPour(entreprise, modele.classe), "", "— choisir —")
    : null;
  const reglement = selection({ id: "saisie-reglement" }, Object.entries(MODES_REGLEMENT), modele.reglement.vide === undefined ? "virement" : "", modele.reglement.vide);

  // Amounts: one per VAT rate, given HT or TTC; a single amount without VAT under franchise.
  const parTaux = modele.montants && !franchise;
  const mode = parTaux ? selection({ id: "saisie-mode" }, [["ht", "hors taxes (HT)"], ["ttc", "toutes taxes comprises (TTC)"]], "ht") : null;
  const montants = [];
  const zoneMontants = el("div", { class: "montants" });
  const retirer = (ligne) => {
    const i = montants.findIndex((m) => m.ligne === ligne);
    montants.splice(i, 1);
    ligne.remove();
    miseAJour();
  };
  let compteurMontants = 0;
  const ajouterMontant = () => {
    const m = ligneMontant(compteurMontants++, parTaux, retirer);
    montants.push(m);
    zoneMontants.append(m.ligne);
    return m;
  };
  const montantSeul = parTaux ? null : montantEntree("saisie-montant", "");
  const boutonAjout = parTaux ? el("button", { type: "button", class: "secondaire", id: "saisie-ajouter-taux" }, "Ajouter un taux") : null;
  if (parTaux) {
    ajouterMontant();
    boutonAjout.addEventListener("click", () => { ajouterMontant().montant.focus(); miseAJour(); });
  }

  const construire = (e) => {
    const saisie = {
      id, entreprise: e, date: lireDateSaisie(date.value), piece: piece.value, libelle: libelle.value,
      fournisseur: tiers.value, client: tiers.value, reglement: reglement.value || undefined,
    };
    if (modele.classe === "6") saisie.compteCharge = compte.value;
    if (modele.classe === "7") saisie.compteProduit = compte.value;
    if (!modele.montants) saisie.montant = lireMontantSaisi(montantSeul.value, "Le montant");
    else if (!parTaux) saisie.ttc = lireMontantSaisi(montantSeul.value, "Le montant");
    else {
      const lues = montants.map((m, i) => ({ taux: Number(m.taux.value), montant: lireMontantSaisi(m.montant.value, montants.length > 1 ? `Le montant ${i + 1}` : "Le montant") }));
      if (mode.value === "ht") saisie.lignesHT = lues.map(({ taux, montant }) => ({ taux, ht: montant }));
      else saisie.lignesTTC = lues.map(({ taux, montant }) => ({ taux, ttc: montant }));
    }
    return modele.construire(saisie);
  };

  const apercu = el("div", { id: "saisie-apercu" });
  const miseAJour = () => {
    for (const m of montants) {
      m.montant.closest(".champ").querySelector("label").textContent = mode.value === "ht" ? "Montant HT" : "Montant TTC";
      m.bouton.disabled = montants.length === 1;
    }
    try {
      remplacer(apercu, tableauLignes(entreprise, construire(entreprise).lignes, "saisie-lignes-calculees"));
    } catch (e) {
      remplacer(apercu, el("p", { class: "apercu-attente" }, e.message));
    }
  };

  const formulaire = el("form", { id: `saisie-${nature}`, novalidate: true },
    tiersConnus(entreprise),
    el("div", { class: "grille" },
      champ(modele.tiers, tiers), champ("Date", date), champ("Référence de la pièce", piece),
      champ(modele.nature, libelle, "Sert de libellé à l’écriture.")),
    el("div", { class: "grille" },
      compte ? champ(modele.compte, compte) : null,
      champ(modele.reglement.vide === undefined ? "Mode de règlement" : "Règlement", reglement, modele.reglement.aide),
      parTaux ? champ("Montants saisis", mode) : null,
      parTaux ? null : champ(!modele.montants ? "Montant encaissé" : nature === "vente" ? "Montant" : "Montant TTC", montantSeul)),
    franchise && modele.montants
      ? el("p", { class: "info" }, nature === "vente"
        ? "TVA non applicable, art. 293 B du CGI : la vente s’enregistre sans TVA."
        : "Entreprise en franchise en base de TVA : la TVA payée n’est pas récupérable, l’achat est compté TTC.")
      : null,
    parTaux ? zoneMontants : null,
    boutonAjout ? el("div", { class: "actions" }, boutonAjout) : null,
    el("h2", {}, "Lignes de l’écriture"),
    apercu,
    el("div", { class: "actions" }, ...boutonsEnregistrement(contexte, construire), el("a", { href: "#ecritures" }, "Annuler")));
  formulaire.addEventListener("input", miseAJour);
  formulaire.addEventListener("change", miseAJour);
  formulaire.addEventListener("submit", (evenement) => evenement.preventDefault());
  miseAJour();
  return [el("h1", {}, modele.titre), formulaire];
}

// --- Free double entry, and drafts ------------------------------------------------------------

function formulaireLignes(contexte, existante) {
  const { etat, naviguer } = contexte;
  const entreprise = etat.entreprise();
  const id = existante?.id ?? nouvelIdentifiant("ecriture");
  const nature = existante?.nature ?? "libre";
  const comptes = comptesPour(entreprise, null);

  const journal = selection({ id: "saisie-journal" }, Object.entries(entreprise.journaux).map(([c, t]) => [c, `${c} — ${t}`]), existante?.journal ?? "OD");
  const date = entree("saisie-date", afficherDate(existante?.date ?? dateLocaleIso()), { placeholder: "jj/mm/aaaa", class: "saisie-date" });
  const libelle = entree("saisie-libelle", existante?.libelle ?? "");
  const piece = entree("saisie-piece", existante?.piece?.ref ?? "");
  const tiers = avecTiersConnus(entree("saisie-tiers", existante?.tiers ?? ""));
  const reglement = nature === "libre" ? null
    : selection({ id: "saisie-reglement" }, Object.entries(MODES_REGLEMENT), existante?.reglement ?? "", "—");

  const corps = el("tbody");
  const lignes = [];
  const totalDebit = el("td", { class: "montant", id: "saisie-total-debit" });
  const totalCredit = el("td", { class: "montant", id: "saisie-total-credit" });
  const ecart = el("p", { id: "saisie-ecart", role: "status" });

  const numeroter = () => lignes.forEach((l, i) => {
    l.compte.setAttribute("aria-label", `Compte, ligne ${i + 1}`);
    l.libelle.setAttribute("aria-label", `Libellé, ligne ${i + 1}`);
    l.debit.setAttribute("aria-label", `Débit, ligne ${i + 1}`);
    l.credit.setAttribute("aria-label", `Crédit, ligne ${i + 1}`);
    l.retirer.setAttribute("aria-label", `Retirer la ligne ${i + 1}`);
  });
  const ajouterLigne = (ligne = {}) => {
    const l = {
      compte: selection({}, comptes, ligne.compte ?? "", "— compte —"),
      libelle: entree("", ligne.libelle ?? "", { size: 14 }),
      debit: montantEntree("", montantPourSaisie(ligne.debit)),
      credit: montantEntree("", montantPourSaisie(ligne.credit)),
      retirer: el("button", { type: "button", class: "secondaire" }, "Retirer"),
    };
    l.tr = el("tr", {}, el("td", {}, l.compte), el("td", {}, l.libelle), el("td", { class: "montant" }, l.debit),
      el("td", { class: "montant" }, l.credit), el("td", {}, l.retirer));
    l.retirer.addEventListener("click", () => {
      lignes.splice(lignes.indexOf(l), 1);
      l.tr.remove();
      numeroter();
      recompter();
    });
    lignes.push(l);
    corps.append(l.tr);
    numeroter();
    return l;
  };

  const lireLignes = () => lignes
    .map((l, i) => ({
      compte: l.compte.value,
      libelle: l.libelle.value,
      debit: lireMontantSaisi(l.debit.value, `Ligne ${i + 1} : le débit`, 0),
      credit: lireMontantSaisi(l.credit.value, `Ligne ${i + 1} : le crédit`, 0),
    }))
    .filter((l) => l.compte || l.debit || l.credit || l.libelle.trim());

  const recompter = () => {
    let lues;
    try {
      lues = lireLignes();
    } catch (e) {
      ecart.textContent = e.message;
      return;
    }
    const { debit, credit } = totauxEcriture({ lignes: lues });
    totalDebit.textContent = formaterMontant(debit);
    totalCredit.textContent = formaterMontant(credit);
    ecart.textContent = debit === credit
      ? (debit > 0 ? "L’écriture est équilibrée." : "")
      : `Écart : ${formaterMontant(Math.abs(debit - credit))} de plus au ${debit > credit ? "débit" : "crédit"}.`;
    ecart.classList.toggle("desequilibre", debit !== credit);
  };

  // A piece dated like its entry follows the entry's date; one with its own date keeps it.
  const datePieceDistincte = existante?.piece && existante.piece.date !== existante.date ? existante.piece.date : undefined;
  const construire = (e) => {
    const base = ecritureLibre({
      id, entreprise: e, journal: journal.value, date: lireDateSaisie(date.value), libelle: libelle.value,
      piece: { ref: piece.value, date: datePieceDistincte }, tiers: tiers.value, lignes: lireLignes(),
    });
    // Keeps what the form does not show (attached documents, the piece's own date).
    const resultat = { ...existante };
    for (const cle of ["piece", "tiers", "reglement"]) delete resultat[cle];
    Object.assign(resultat, base, { nature });
    if (reglement?.value) resultat.reglement = reglement.value;
    return resultat;
  };

  for (const ligne of existante?.lignes ?? [{}, {}]) ajouterLigne(ligne);
  const boutonLigne = el("button", { type: "button", class: "secondaire", id: "saisie-ajouter-ligne" }, "Ajouter une ligne");
  boutonLigne.addEventListener("click", () => { ajouterLigne().compte.focus(); });

  const boutons = boutonsEnregistrement(contexte, construire);
  if (existante) {
    const supprimer = el("button", { type: "button", class: "danger", id: "saisie-supprimer" }, "Supprimer le brouillon");
    supprimer.addEventListener("click", async () => {
      const oui = await confirmer({
        titre: "Supprimer ce brouillon ?",
        texte: `Le brouillon « ${existante.libelle} » du ${afficherDate(existante.date)} sera supprimé.`,
        oui: "Supprimer le brouillon",
        danger: true,
      });
      if (!oui) return;
      action(supprimer, async () => {
        await etat.modifier((doc, e) => supprimerBrouillon(e, id));
        memoire.message = "Brouillon supprimé.";
        annoncer(memoire.message);
        naviguer("ecritures");
      });
    });
    boutons.push(supprimer);
  }

  const formulaire = el("form", { id: "saisie-libre", novalidate: true },
    tiersConnus(entreprise),
    el("div", { class: "grille" },
      champ("Journal", journal), champ("Date", date), champ("Libellé", libelle), champ("Référence de la pièce", piece),
      champ("Tiers", tiers, "Fournisseur ou client, facultatif."),
      reglement ? champ("Mode de règlement", reglement) : null),
    el("div", { class: "tableau" }, el("table", { id: "saisie-lignes", class: "lignes-saisie" },
      el("thead", {}, el("tr", {}, el("th", {}, "Compte"), el("th", {}, "Libellé"), el("th", { class: "montant" }, "Débit"),
        el("th", { class: "montant" }, "Crédit"), el("th", {}, el("span", { class: "invisible" }, "Actions")))),
      corps,
      el("tfoot", {}, el("tr", {}, el("th", { colSpan: 2 }, "Totaux"), totalDebit, totalCredit, el("td"))))),
    ecart,
    el("div", { class: "actions" }, boutonLigne),
    el("div", { class: "actions" }, ...boutons, el("a", { href: "#ecritures" }, "Retour à la liste")));
  formulaire.addEventListener("input", recompter);
  formulaire.addEventListener("submit", (evenement) => evenement.preventDefault());
  recompter();
  const titre = existante
    ? `Brouillon — ${NATURES[nature] ?? "écriture"} du ${afficherDate(existante.date)}`
    : "Nouvelle écriture libre";
  return [el("h1", {}, titre),
    existante && nature !== "libre" ? el("p", {}, "Ce brouillon se corrige ligne par ligne ; ses montants doivent rester équilibrés.") : null,
    formulaire];
}

// --- A validated entry ----------------------------------------------------------------------

function lecture(entreprise, ecriture) {
  const details = [
    ["Nature", NATURES[ecriture.nature] ?? ""],
    ["Journal", `${ecriture.journal} — ${entreprise.journaux[ecriture.journal] ?? ""}`],
    ["Date", afficherDate(ecriture.date)],
    ["Libellé", ecriture.libelle],
    ["Pièce", ecriture.piece ? `${ecriture.piece.ref} du ${afficherDate(ecriture.piece.date ?? ecriture.date)}` : ""],
    ["Tiers", ecriture.tiers ?? ""],
    ["Mode de règlement", MODES_REGLEMENT[ecriture.reglement] ?? ""],
  ].filter(([, valeur]) => valeur);
  return [
    el("h1", {}, `Écriture n° ${ecriture.numero}`),
    el("p", { class: "info" }, `Validée le ${afficherDate(ecriture.validation)} : elle ne peut plus être modifiée ni supprimée.`),
    el("dl", { class: "details", id: "ecriture-details" }, details.map(([terme, valeur]) => [el("dt", {}, terme), el("dd", {}, valeur)])),
    tableauLignes(entreprise, ecriture.lignes, "ecriture-lignes"),
    el("div", { class: "actions" }, el("a", { href: "#ecritures" }, "Retour à la liste")),
  ];
}

// --- The list -----------------------------------------------------------------------------

function ligneListe(ecriture) {
  const lien = el("a", { href: `#ecritures?id=${encodeURIComponent(ecriture.id)}` }, ecriture.numero ?? "Brouillon");
  return el("tr", { class: ecriture.validation ? null : "brouillon" },
    el("td", {}, lien),
    el("td", {}, afficherDate(ecriture.date)),
    el("td", {}, ecriture.journal),
    el("td", {}, ecriture.libelle),
    el("td", {}, ecriture.tiers ?? ""),
    el("td", {}, ecriture.piece?.ref ?? ""),
    el("td", { class: "montant" }, formaterMontant(totauxEcriture(ecriture).debit)));
}

function liste(contexte) {
  const { etat } = contexte;
  const entreprise = etat.entreprise();
  if (memoire.entreprise !== entreprise.id) Object.assign(memoire, { entreprise: entreprise.id, filtre: "", page: 0 });
  const toutes = ordonnerEcritures(entreprise.ecritures);
  let trouvees = filtrerEcritures(toutes, memoire.filtre, entreprise.comptes);
  const brouillons = toutes.filter((e) => !e.validation).length;

  const filtre = el("input", { type: "search", id: "ecritures-filtre", value: memoire.filtre, autocomplete: "off" });
  const resume = el("p", { id: "ecritures-resume", role: "status" });
  const corps = el("tbody");
  const boutonsPage = {
    debut: el("button", { type: "button", class: "secondaire", id: "page-debut" }, "« Début"),
    precedente: el("button", { type: "button", class: "secondaire", id: "page-precedente" }, "‹ Précédentes"),
    suivante: el("button", { type: "button", class: "secondaire", id: "page-suivante" }, "Suivantes ›"),
    fin: el("button", { type: "button", class: "secondaire", id: "page-fin" }, "Fin »"),
  };
  const pages = () => Math.max(1, Math.ceil(trouvees.length / PAR_PAGE));
  const dessinerPage = () => {
    memoire.page = Math.min(Math.max(0, memoire.page), pages() - 1);
    const debut = memoire.page * PAR_PAGE;
    const fragment = document.createDocumentFragment();
    for (const ecriture of trouvees.slice(debut, debut + PAR_PAGE)) fragment.append(ligneListe(ecriture));
    remplacer(corps, fragment);
    const pluriel = (n, mot) => `${formaterEntier(n)} ${mot}${n > 1 ? "s" : ""}`;
    const affichees = pages() > 1 ? ` ; affichées : ${formaterEntier(debut + 1)} à ${formaterEntier(Math.min(debut + PAR_PAGE, trouvees.length))}` : "";
    if (trouvees.length === 0) {
      resume.textContent = toutes.length === 0 ? "Aucune écriture pour l’instant." : "Aucune écriture ne correspond à la recherche.";
    } else if (memoire.filtre.trim()) {
      resume.textContent = `${pluriel(trouvees.length, "écriture")} ${trouvees.length > 1 ? "trouvées" : "trouvée"} parmi ${formaterEntier(toutes.length)}${affichees}.`;
    } else {
      resume.textContent = `${pluriel(toutes.length, "écriture")}${brouillons ? `, dont ${formaterEntier(brouillons)} en brouillon` : ""}${affichees}.`;
    }
    boutonsPage.debut.disabled = boutonsPage.precedente.disabled = memoire.page === 0;
    boutonsPage.fin.disabled = boutonsPage.suivante.disabled = memoire.page >= pages() - 1;
    pagination.style.display = pages() <= 1 ? "none" : "";
  };
  const allerA = (page) => () => { memoire.page = page(); dessinerPage(); resume.scrollIntoView({ block: "nearest" }); };
  boutonsPage.debut.addEventListener("click", allerA(() => 0));
  boutonsPage.precedente.addEventListener("click", allerA(() => memoire.page - 1));
  boutonsPage.suivante.addEventListener("click", allerA(() => memoire.page + 1));
  boutonsPage.fin.addEventListener("click", allerA(() => pages() - 1));

  const pagination = el("div", { class: "actions pagination" }, Object.values(boutonsPage));
  let minuterie = null;
  // The search texts are prepared a slice at a time while the user reads, so that the first
  // filtering of a large company does not wait for all of them.
  let prechargement = null;
  const precharger = (debut) => {
    for (const ecriture of toutes.slice(debut, debut + 500)) texteRecherche(ecriture);
    if (debut + 500 < toutes.length) prechargement = setTimeout(() => precharger(debut + 500), 0);
  };
  prechargement = setTimeout(() => precharger(0), 100);
  filtre.addEventListener("input", () => {
    memoire.filtre = filtre.value;
    memoire.page = 0;
    clearTimeout(minuterie);
    minuterie = setTimeout(() => {
      trouvees = filtrerEcritures(toutes, memoire.filtre, entreprise.comptes);
      dessinerPage();
    }, ATTENTE_FILTRE);
  });

  const message = memoire.message;
  memoire.message = null;
  const nouvelles = [["achat", "Achat"], ["vente", "Vente"], ["encaissement", "Encaissement"], ["depense", "Dépense payée"], ["libre", "Écriture libre"]];
  dessinerPage();
  return {
    noeuds: [
      el("h1", {}, "Écritures"),
      message ? el("p", { class: "info", role: "status" }, message) : null,
      el("nav", { class: "actions nouvelles-ecritures", "aria-label": "Nouvelle écriture" },
        el("span", {}, "Nouvelle écriture :"),
        nouvelles.map(([nature, titre]) => el("a", { class: "bouton", href: `#ecritures?nouvelle=${nature}`, id: `nouvelle-${nature}` }, titre))),
      el("div", { class: "grille" }, champ("Rechercher", filtre, "Numéro, date, libellé, tiers, pièce, compte ou montant.")),
      resume,
      el("div", { class: "tableau" }, el("table", { id: "ecritures-liste" },
        el("thead", {}, el("tr", {}, ["N°", "Date", "Journal", "Libellé", "Tiers", "Pièce"].map((t) => el("th", {}, t)),
          el("th", { class: "montant" }, "Montant"))),
        corps)),
      pagination,
    ],
    fermer: () => { clearTimeout(minuterie); clearTimeout(prechargement); },
  };
}

export function afficher(conteneur, { etat, parametres, naviguer }) {
  let actif = true;
  // A save that ends once the view has been left does not bring the user back to the list.
  const contexte = { etat, naviguer: (...cible) => { if (actif) naviguer(...cible); } };
  const entreprise = etat.entreprise();
  if (parametres.nouvelle === "libre") {
    remplacer(conteneur, formulaireLignes(contexte, null));
  } else if (Object.hasOwn(GUIDEES, parametres.nouvelle ?? "")) {
    remplacer(conteneur, formulaireGuide(contexte, parametres.nouvelle));
  } else if (parametres.id) {
    const ecriture = entreprise.ecritures.find((e) => e.id === parametres.id);
    if (!ecriture) {
      remplacer(conteneur, el("h1", {}, "Écriture introuvable"),
        el("p", { class: "erreur", role: "alert" }, "Cette écriture n’existe plus dans ce dossier."),
        el("a", { href: "#ecritures" }, "Retour à la liste"));
    } else {
      remplacer(conteneur, ecriture.validation ? lecture(entreprise, ecriture) : formulaireLignes(contexte, ecriture));
    }
  } else {
    const { noeuds, fermer } = liste(contexte);
    remplacer(conteneur, noeuds);
    return fermer;
  }
  return () => { actif = false; };
}
