// The form of a received invoice, filled from the reading of the document. It keeps, for each
// field, the words its value came from, tells which field is active (focused or under the
// pointer) so that the preview lights its words, and takes a clicked word into the field last
// focused. Ctrl+Down in a field brings the keyboard to the preview's words.

import { champ, el, erreurPres } from "../core/dom.js";
import { ajouter, lireMontant, sommer } from "../logic/argent.js";
import { formaterDateFrancaise } from "../logic/dates.js";
import { formaterIban } from "../logic/identifiants.js";
import { reference } from "../logic/mots.js";
import { MODES_REGLEMENT } from "../logic/ecritures.js";
import { listerComptes } from "../logic/pcg.js";
import { formaterTaux } from "../logic/tva.js";
import {
  formaterValeur,
  groupeDe,
  lireAutourDuMot,
  memeValeur,
  SORTES,
  TAUX_PROPOSES,
  tauxProbable,
  texteDuGroupe,
} from "../logic/saisie-facture.js";
import { formaterMontant } from "../logic/formats.js";

// The kind of value of each field of the form ("ht-1" is an amount like "ht").
function sorteDuChamp(cleChamp) {
  return SORTES[cleChamp.replace(/-\d+$/, "")] ?? null;
}

const LU_ELECTRONIQUE = "Lu dans la facture électronique.";

function aideDe(lu, cleChamp) {
  if (lu?.electronique) return LU_ELECTRONIQUE;
  if (lu?.memoire) return cleChamp === "fournisseur" ? "Fournisseur déjà connu." : "Lu à l’emplacement retenu.";
  if (lu?.calcule) return "Calculé à partir des deux autres totaux.";
  if (!lu) return "Non trouvé sur le document.";
  return undefined;
}

// What an electronic invoice says beyond the form's fields, under a mark that tells the values
// come from the invoice's own data rather than from reading its image.
function marqueElectronique({ avoir, siren, echeance }) {
  const details = [
    avoir ? "C’est un avoir : l’achat sera enregistré en sens inverse." : null,
    siren ? `SIREN du fournisseur : ${siren.replace(/(\d{3})(?=\d)/g, "$1 ")}.` : null,
    echeance ? `Échéance : ${formaterDateFrancaise(echeance)}.` : null,
  ].filter(Boolean);
  return el(
    "div",
    { class: "info facture-electronique", id: "facture-electronique", role: "note" },
    el("strong", {}, avoir ? "Avoir électronique" : "Facture électronique"),
    " : les valeurs marquées « Lu dans la facture électronique » viennent des données exactes du document.",
    details.length ? el("br") : null,
    details.join(" "),
  );
}

export class Formulaire {
  // lu: the reading (with memory applied); mots: the document's words; entreprise: the current
  // company; fiche: what memory knows of the supplier, or null; surActif(): the active field or
  // the sources changed; versApercu(ancre): the keyboard goes to the preview's words, on the word
  // the field came from ({ page, mot }) or null. electronique: what an electronic invoice says
  // beyond the fields ({ avoir, siren, echeance }), or null for a recognised document.
  constructor({ lu, mots, entreprise, fiche, surActif, versApercu, electronique = null }) {
    this.mots = mots;
    this.surActif = surActif;
    this.versApercu = versApercu;
    this.sources = new Map();
    this.champs = new Map();
    this.focalise = null;
    this.survole = null;
    this.dernier = null;
    this.lignes = [];
    this.avoir = electronique?.avoir === true;

    const candidats = [
      ...new Set([
        ...(lu.fournisseur ?? []).map((c) => c.valeur),
        ...Object.values(entreprise.fournisseurs ?? {}).map((f) => f.nom),
      ]),
    ];
    const fournisseur = this.texte("fournisseur", "Fournisseur", lu.fournisseur?.[0], {
      liste: candidats,
      autocomplete: "off",
    });
    const numero = this.texte("numero", "Numéro de la facture", lu.numero);
    const date = this.texte("date", "Date de la facture", lu.date, { placeholder: "JJ/MM/AAAA", inputmode: "numeric" });

    this.zoneLignes = el("div", { class: "facture-lignes" });
    if (lu.lignes?.length) {
      for (const l of lu.lignes) this.ajouterLigne({ taux: l.taux ?? undefined, ht: l.ht, tva: l.tva, lue: true });
    } else {
      const ht = lu.ht?.valeur;
      const tva = lu.tva?.valeur;
      this.ajouterLigne({ taux: tauxProbable(ht, tva) ?? TAUX_PROPOSES[0], ht: lu.ht, tva: lu.tva, lue: true });
    }
    this.boutonAjouter = el(
      "button",
      { type: "button", class: "secondaire", id: "facture-ajouter-taux", onclick: () => this.ajouterLigne({}) },
      "Ajouter un taux de TVA",
    );

    const ttc = this.texte("ttc", "Total TTC", lu.ttc, { inputmode: "decimal" });
    this.totaux = el("p", { class: "facture-totaux", id: "facture-totaux", "aria-live": "polite" });

    const changeIban = fiche?.iban && lu.iban && !memeValeur("iban", fiche.iban, lu.iban.valeur);
    const iban = this.texte("iban", "IBAN du fournisseur (facultatif)", lu.iban, {
      aide: changeIban
        ? `Attention : cet IBAN n’est pas celui retenu pour ce fournisseur (${formaterIban(fiche.iban)}). Vérifiez-le avant de payer.`
        : undefined,
    });

    const comptes = listerComptes(entreprise.comptes ?? {}, ["6", "2"]);
    const compte = el(
      "select",
      { id: "facture-compte", name: "compte" },
      el("option", { value: "" }, "Choisir…"),
      comptes.map(([n, intitule]) => el("option", { value: n, selected: n === fiche?.compte }, `${n} — ${intitule}`)),
    );
    this.champs.set("compte", compte);
    const reglement = el(
      "select",
      { id: "facture-reglement", name: "reglement" },
      el("option", { value: "" }, "Pas encore réglée"),
      Object.entries(MODES_REGLEMENT).map(([cle, titre]) => el("option", { value: cle }, `Déjà réglée — ${titre}`)),
    );
    this.champs.set("reglement", reglement);

    this.element = el(
      "fieldset",
      { class: "facture-formulaire" },
      el("legend", {}, "Contenu de la facture"),
      electronique ? marqueElectronique(electronique) : null,
      fournisseur,
      el("div", { class: "grille" }, numero, date),
      el(
        "fieldset",
        { class: "facture-montants" },
        el("legend", {}, "Montants par taux de TVA"),
        this.zoneLignes,
        el("div", { class: "actions" }, this.boutonAjouter),
      ),
      ttc,
      this.totaux,
      iban,
      champ(
        "Compte de charge ou d’immobilisation",
        compte,
        fiche?.compte ? "Celui choisi la dernière fois pour ce fournisseur." : undefined,
      ),
      champ(
        "Règlement",
        reglement,
        "Pas encore réglée : le fournisseur est à payer. Déjà réglée : la somme sort de la banque, ou de la caisse en espèces.",
      ),
      entreprise.tva === "franchise"
        ? el(
            "p",
            { class: "info" },
            "L’entreprise est en franchise de TVA : la TVA n’est pas déductible, la charge est enregistrée TTC.",
          )
        : null,
    );

    this.element.addEventListener("focusin", (e) => {
      const cleChamp = this.cleDe(e.target);
      if (cleChamp === null) return;
      // Marked so that it stays visible while the keyboard is among the preview's words.
      this.champs.get(this.dernier)?.classList.remove("facture-cible");
      e.target.classList.add("facture-cible");
      this.focalise = cleChamp;
      this.dernier = cleChamp;
      this.surActif();
    });
    this.element.addEventListener("focusout", () => {
      this.focalise = null;
      this.surActif();
    });
    this.element.addEventListener("mouseover", (e) => {
      const bloc = e.target.closest("[data-champ]");
      const cleChamp = bloc?.dataset.champ ?? null;
      if (cleChamp !== this.survole) {
        this.survole = cleChamp;
        this.surActif();
      }
    });
    this.element.addEventListener("mouseleave", () => {
      this.survole = null;
      this.surActif();
    });
    this.element.addEventListener("keydown", (e) => {
      if (!e.ctrlKey || e.altKey || e.shiftKey || e.key !== "ArrowDown") return;
      const cleChamp = this.cleDe(e.target);
      if (cleChamp === null || e.target.tagName !== "INPUT") return;
      e.preventDefault();
      this.versApercu?.(this.sources.get(cleChamp)?.ancre ?? null);
    });
    this.element.addEventListener("input", () => this.montrerTotaux());
    this.montrerTotaux();
  }

  // A text field, pre-filled from its reading, inside its labelled block.
  texte(cleChamp, libelle, lu, { liste, aide, ...proprietes } = {}) {
    const sorte = sorteDuChamp(cleChamp);
    const idListe = liste ? `facture-${cleChamp}-liste` : undefined;
    const entree = el("input", {
      id: `facture-${cleChamp}`,
      name: cleChamp,
      type: "text",
      value: formaterValeur(sorte, lu?.valeur),
      "aria-keyshortcuts": "Control+ArrowDown",
      ...proprietes,
    });
    // "list" is a read-only property: only the attribute ties the field to its suggestions.
    if (idListe) entree.setAttribute("list", idListe);
    this.champs.set(cleChamp, entree);
    if (lu?.mots?.length) this.sources.set(cleChamp, { mots: lu.mots, ancre: lu.mots[lu.mots.length - 1] });
    const bloc = champ(libelle, entree, aide === undefined ? aideDe(lu, cleChamp) : aide);
    bloc.dataset.champ = cleChamp;
    if (liste)
      bloc.append(
        el(
          "datalist",
          { id: idListe },
          liste.map((v) => el("option", { value: v })),
        ),
      );
    return bloc;
  }

  // One line of amounts for one VAT rate: rate, base and VAT.
  ajouterLigne({ taux, ht, tva, lue = false }) {
    const i = this.lignes.length;
    const libre = TAUX_PROPOSES.find((t) => !this.lignes.some((l) => Number(l.taux.value) === t));
    const choisi = taux ?? libre ?? TAUX_PROPOSES[0];
    // A rate the form does not offer is not replaced silently by another: the user chooses.
    const propose = TAUX_PROPOSES.includes(choisi);
    const selecteur = el(
      "select",
      { id: `facture-taux-${i}`, name: `taux-${i}` },
      propose ? null : el("option", { value: "", selected: true }, "Choisir…"),
      TAUX_PROPOSES.map((t) => el("option", { value: String(t), selected: t === choisi }, formaterTaux(t))),
    );
    this.champs.set(`taux-${i}`, selecteur);
    const blocTaux = champ("Taux", selecteur);
    const retirer =
      i === 0
        ? null
        : el(
            "button",
            { type: "button", class: "secondaire", onclick: () => this.retirerLigne(i) },
            `Retirer le taux de la ligne ${i + 1}`,
          );
    const ligne = el(
      "div",
      { class: "facture-ligne grille" },
      blocTaux,
      this.texte(`ht-${i}`, "Montant HT", ht, { inputmode: "decimal", aide: lue ? undefined : null }),
      this.texte(`tva-${i}`, "TVA", tva, { inputmode: "decimal", aide: lue ? undefined : null }),
      retirer,
    );
    this.lignes.push({ taux: selecteur, element: ligne });
    this.zoneLignes.append(ligne);
    if (i > 0) selecteur.focus();
    this.montrerTotaux();
  }

  // Only the last line can go, so that the keys of the others stay as they are.
  retirerLigne(i) {
    if (i !== this.lignes.length - 1) return;
    const { element } = this.lignes.pop();
    element.remove();
    for (const cleChamp of [`taux-${i}`, `ht-${i}`, `tva-${i}`]) {
      this.champs.delete(cleChamp);
      this.sources.delete(cleChamp);
    }
    this.boutonAjouter.focus();
    this.montrerTotaux();
    this.surActif();
  }

  cleDe(cible) {
    for (const [cleChamp, controle] of this.champs) if (controle === cible) return cleChamp;
    return null;
  }

  // The field whose words the preview lights most: the one under the pointer, else the focused one.
  actif() {
    return this.survole ?? this.focalise;
  }

  // The words of every field, for the preview: [cleChamp, references][].
  referencesParChamp() {
    return [...this.sources].map(([cleChamp, source]) => [cleChamp, source.mots]);
  }

  valeur(cleChamp) {
    return this.champs.get(cleChamp)?.value ?? "";
  }

  // The form's texts, as verifierSaisie takes them.
  valeurs() {
    return {
      fournisseur: this.valeur("fournisseur"),
      numero: this.valeur("numero"),
      date: this.valeur("date"),
      lignes: this.lignes.map((_, i) => ({
        taux: this.valeur(`taux-${i}`),
        ht: this.valeur(`ht-${i}`),
        tva: this.valeur(`tva-${i}`),
      })),
      ttc: this.valeur("ttc"),
      iban: this.valeur("iban"),
      compte: this.valeur("compte"),
      reglement: this.valeur("reglement"),
      avoir: this.avoir,
    };
  }

  // The word each remembered field came from; the amounts of one rate only, since with several
  // rates the invoice's totals are not those of a line.
  ancres() {
    const ancres = {};
    const correspondances = { fournisseur: "fournisseur", numero: "numero", date: "date", ttc: "ttc", iban: "iban" };
    if (this.lignes.length === 1) Object.assign(correspondances, { ht: "ht-0", tva: "tva-0" });
    for (const [champRetenu, cleChamp] of Object.entries(correspondances)) {
      ancres[champRetenu] = this.sources.get(cleChamp)?.ancre ?? null;
    }
    return ancres;
  }

  // Gives the focus back to the field last focused, or to the first one.
  revenir() {
    (this.champs.get(this.dernier) ?? this.champs.values().next().value)?.focus();
  }

  // Puts the value that the clicked word's piece of text holds into the field last focused.
  // Returns a sentence telling what happened.
  prendreMot(mot) {
    const cleChamp = this.dernier;
    const entree = cleChamp ? this.champs.get(cleChamp) : null;
    if (!entree || entree.tagName !== "INPUT") {
      return "Choisissez d’abord un champ du formulaire, puis le texte de la facture qui lui revient.";
    }
    const sorte = sorteDuChamp(cleChamp);
    const groupe = groupeDe(this.mots, mot);
    const texte = texteDuGroupe(groupe);
    let valeur = lireAutourDuMot(sorte, this.mots, mot);
    if (valeur === null && (sorte === "texte" || sorte === "numero")) valeur = texte.trim();
    if (valeur === null || valeur === "") {
      entree.focus();
      return `« ${texte} » ne contient pas de ${{ date: "date", montant: "montant", iban: "IBAN" }[sorte] ?? "valeur"} lisible.`;
    }
    entree.value = formaterValeur(sorte, valeur);
    this.sources.set(cleChamp, { mots: groupe.map(reference), ancre: reference(mot) });
    entree.setAttribute("aria-invalid", "false");
    erreurPres(entree, null);
    entree.dispatchEvent(new Event("input", { bubbles: true }));
    entree.focus();
    this.surActif();
    return `${entree.labels?.[0]?.textContent ?? "Champ"} : ${entree.value}`;
  }

  // The sums of the lines against the total, while the user types.
  montrerTotaux() {
    if (!this.totaux) return;
    const lire = (cleChamp) => (this.valeur(cleChamp).trim() === "" ? 0 : lireMontant(this.valeur(cleChamp)));
    const ht = this.lignes.map((_, i) => lire(`ht-${i}`));
    const tva = this.lignes.map((_, i) => lire(`tva-${i}`));
    const ttc = lireMontant(this.valeur("ttc"));
    if ([...ht, ...tva].some((v) => v === null)) {
      this.totaux.textContent = "";
      return;
    }
    const somme = ajouter(sommer(ht), sommer(tva));
    const accord = ttc === somme;
    this.totaux.classList.toggle("ecart", ttc !== null && !accord);
    this.totaux.textContent =
      `HT ${formaterMontant(sommer(ht))} + TVA ${formaterMontant(sommer(tva))} = ${formaterMontant(somme)}` +
      (ttc === null ? "" : accord ? " : le total TTC concorde." : " : ne concorde pas avec le total TTC.");
  }

  // Shows each refusal next to its field; returns the first field refused.
  marquerErreurs(erreurs) {
    for (const controle of this.champs.values()) {
      controle.removeAttribute("aria-invalid");
      erreurPres(controle, null);
    }
    for (const { champ: cleChamp, message } of erreurs) {
      const controle = this.champs.get(cleChamp);
      if (!controle) continue;
      controle.setAttribute("aria-invalid", "true");
      erreurPres(controle, message);
    }
    return this.champs.get(erreurs[0]?.champ) ?? null;
  }

  desactiver() {
    this.element.disabled = true;
  }
}
