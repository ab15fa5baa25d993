// The company: its identity and regimes, its financial years, its chart of accounts and journals;
// and the creation of a new company, which then becomes the one shown.

import { action, annoncer, champ, el, erreurPres, remplacer } from "../core/dom.js";
import { nouvelIdentifiant } from "../logic/identifiants.js";
import {
  ajouterJournal,
  exerciceCivil,
  exerciceSuivant,
  lireNomEntreprise,
  modifierEntreprise,
  modifierExercices,
  nouvelleEntreprise,
  REGIMES,
  REGIMES_TVA,
} from "../logic/dossiers.js";
import { ACTIVITES } from "../logic/ventes.js";
import { ajouterCompte, listerComptes, renommerCompte, supprimerCompte } from "../logic/pcg.js";
import { lireDateSaisie } from "../logic/saisie.js";
import { dateLocaleIso } from "../logic/dates.js";
import { afficherDate } from "../logic/formats.js";

function choix(id, options, valeur) {
  const select = el(
    "select",
    { id },
    Object.entries(options).map(([cle, titre]) => el("option", { value: cle }, titre)),
  );
  select.value = valeur;
  return select;
}

function texteSaisi(id, valeur = "", proprietes = {}) {
  return el("input", { id, type: "text", value: valeur, autocomplete: "off", ...proprietes });
}

// The name is checked as it is typed: the invoice folder would refuse it later.
function surveillerNom(entree) {
  const verifier = () => {
    let erreur = null;
    try {
      lireNomEntreprise(entree.value);
    } catch (e) {
      erreur = entree.value === "" ? null : e;
    }
    entree.setAttribute("aria-invalid", erreur ? "true" : "false");
    erreurPres(entree, erreur);
  };
  entree.addEventListener("input", verifier);
  return entree;
}

function champsIdentite(entreprise) {
  return {
    nom: surveillerNom(texteSaisi("dossier-nom", entreprise?.nom ?? "", { maxLength: 200, required: true })),
    siren: texteSaisi("dossier-siren", entreprise?.siren ?? "", { inputMode: "numeric", maxLength: 20 }),
    regime: choix("dossier-regime", REGIMES, entreprise?.regime ?? "micro"),
    tva: choix("dossier-tva", REGIMES_TVA, entreprise?.tva ?? "franchise"),
    exigibilite: choix("dossier-exigibilite", EXIGIBILITES, entreprise?.tvaSurDebits ? "debits" : "encaissements"),
    declarations: choix("dossier-declarations", DECLARATIONS, entreprise?.tvaTrimestrielle ? "trimestre" : "mois"),
    activite: choix("dossier-activite", { "": "Selon les comptes", ...ACTIVITES }, entreprise?.activite ?? ""),
  };
}

const EXIGIBILITES = {
  encaissements: "À l’encaissement",
  debits: "Sur les débits (option)",
};
const DECLARATIONS = { mois: "Mensuelles", trimestre: "Trimestrielles" };

// The VAT options apply only to the regimes that have them.
function suivreRegimeTVA(c, champs) {
  const montrer = () => {
    champs.exigibilite.hidden = c.tva.value === "franchise";
    champs.declarations.hidden = c.tva.value !== "reel-normal";
  };
  c.tva.addEventListener("change", montrer);
  montrer();
}

function grilleIdentite(c) {
  return el(
    "div",
    { class: "grille" },
    champ("Nom de l’entreprise", c.nom, "C’est aussi le nom du dossier de ses factures reçues."),
    champ("Numéro SIREN", c.siren, "9 chiffres ; facultatif tant qu’il n’est pas attribué."),
    champ("Régime", c.regime),
    champ("Régime de TVA", c.tva, "En franchise en base, la TVA n’est pas facturée (art. 293 B du CGI)."),
    champsTVA(c),
    champ("Activité", c.activite, "Sépare les recettes à déclarer ; une ligne de vente peut en préciser une autre."),
  );
}

function champsTVA(c) {
  const champs = {
    exigibilite: champ(
      "TVA sur les prestations de services",
      c.exigibilite,
      "Due à l’encaissement, sauf option pour les débits (art. 269 du CGI).",
    ),
    declarations: champ(
      "Déclarations de TVA",
      c.declarations,
      "Trimestrielles possibles si la TVA due sur l’année reste sous 4 000 €.",
    ),
  };
  suivreRegimeTVA(c, champs);
  return [champs.exigibilite, champs.declarations];
}

function fiche(c) {
  return {
    nom: c.nom.value,
    siren: c.siren.value,
    regime: c.regime.value,
    tva: c.tva.value,
    tvaSurDebits: c.exigibilite.value === "debits",
    tvaTrimestrielle: c.declarations.value === "trimestre",
    activite: c.activite.value,
  };
}

function formulaireCreation(contexte, premier) {
  const { etat, naviguer } = contexte;
  const c = champsIdentite(null);
  const annee = exerciceCivil(dateLocaleIso().slice(0, 4));
  const debut = texteSaisi("dossier-debut", afficherDate(annee.debut), {
    placeholder: "jj/mm/aaaa",
    class: "saisie-date",
  });
  const cloture = texteSaisi("dossier-cloture", afficherDate(annee.cloture), {
    placeholder: "jj/mm/aaaa",
    class: "saisie-date",
  });
  const creer = el("button", { type: "submit", id: "dossier-creer" }, "Créer le dossier");
  const formulaire = el(
    "form",
    { id: "dossier-creation", novalidate: true },
    grilleIdentite(c),
    el("h2", {}, "Premier exercice"),
    el("div", { class: "grille" }, champ("Début", debut), champ("Clôture", cloture)),
    el("div", { class: "actions" }, creer, premier ? null : el("a", { href: "#dossier" }, "Annuler")),
  );
  formulaire.addEventListener("submit", (evenement) => {
    evenement.preventDefault();
    action(creer, async () => {
      const exercices = [
        {
          debut: lireDateSaisie(debut.value, "Le début de l’exercice"),
          cloture: lireDateSaisie(cloture.value, "La clôture de l’exercice"),
        },
      ];
      const id = nouvelIdentifiant("entreprise");
      let nom;
      await etat.modifier((doc) => {
        const entreprise = nouvelleEntreprise({ id, ...fiche(c), exercices }, doc.entreprises);
        doc.entreprises.push(entreprise);
        doc.courante = entreprise.id;
        nom = entreprise.nom;
      });
      annoncer(`Dossier ${nom} créé.`);
      if (premier) dessiner(contexte);
      else if (!contexte.quitte) naviguer("dossier");
    });
  });
  return formulaire;
}

function sectionIdentite(contexte, entreprise) {
  const { etat } = contexte;
  const c = champsIdentite(entreprise);
  const enregistrer = el("button", { type: "submit", id: "dossier-enregistrer" }, "Enregistrer");
  const nomInitial = entreprise.nom;
  const formulaire = el("form", { novalidate: true }, grilleIdentite(c), el("div", { class: "actions" }, enregistrer));
  formulaire.addEventListener("submit", (evenement) => {
    evenement.preventDefault();
    action(enregistrer, async () => {
      await etat.modifier((doc, e) => modifierEntreprise(e, fiche(c), doc.entreprises));
      const message =
        entreprise.nom !== nomInitial && entreprise.documents.some((d) => d.classement)
          ? "Dossier enregistré. Les factures déjà classées restent dans le dossier de l’ancien nom."
          : "Dossier enregistré.";
      annoncer(message);
      dessiner(contexte, message);
    });
  });
  return el(
    "section",
    { "aria-labelledby": "titre-identite" },
    el("h2", { id: "titre-identite" }, "Entreprise"),
    formulaire,
  );
}

function sectionExercices(contexte, entreprise) {
  const { etat } = contexte;
  const lignes = entreprise.exercices.map((x) => ({ ...x }));
  const corps = el("tbody");
  const enregistrer = el("button", { type: "button", id: "exercices-enregistrer" }, "Enregistrer les exercices");
  const ajouter = el(
    "button",
    { type: "button", class: "secondaire", id: "exercices-ajouter" },
    "Ajouter l’exercice suivant",
  );
  const entrees = [];

  const redessiner = () => {
    entrees.length = 0;
    remplacer(
      corps,
      lignes.map((ligne, i) => {
        // A closed year keeps its dates: they are shown, not offered for change.
        const clos = Boolean(ligne.clos);
        const debut = texteSaisi(`exercice-debut-${i}`, afficherDate(ligne.debut), {
          "aria-label": `Début de l’exercice ${i + 1}`,
          class: "saisie-date",
          readOnly: clos,
        });
        const cloture = texteSaisi(`exercice-cloture-${i}`, afficherDate(ligne.cloture), {
          "aria-label": `Clôture de l’exercice ${i + 1}${clos ? ", exercice clôturé" : ""}`,
          class: "saisie-date",
          readOnly: clos,
        });
        entrees.push({ debut, cloture });
        const retirer = el(
          "button",
          {
            type: "button",
            class: "secondaire",
            "aria-label": `Retirer l’exercice ${i + 1}`,
            disabled: lignes.length === 1,
            onclick: () => {
              lireEntrees(false);
              lignes.splice(i, 1);
              redessiner();
            },
          },
          "Retirer",
        );
        return el(
          "tr",
          {},
          el("td", {}, debut),
          el("td", {}, cloture),
          el("td", {}, clos ? `Clôturé le ${afficherDate(ligne.clos)}` : retirer),
        );
      }),
    );
  };
  // Keeps what was typed when rows are added or removed; the dates are read for good on saving.
  const lireEntrees = (strict) => {
    entrees.forEach(({ debut, cloture }, i) => {
      lignes[i] = strict
        ? {
            ...lignes[i],
            debut: lireDateSaisie(debut.value, `Le début de l’exercice ${i + 1}`),
            cloture: lireDateSaisie(cloture.value, `La clôture de l’exercice ${i + 1}`),
          }
        : { ...lignes[i], debut: lireDateOuTexte(debut.value), cloture: lireDateOuTexte(cloture.value) };
    });
  };
  ajouter.addEventListener("click", () => {
    lireEntrees(false);
    const derniere = lignes.at(-1);
    try {
      lignes.push(exerciceSuivant({ cloture: lireDateSaisie(derniere.cloture, "La clôture du dernier exercice") }));
      erreurPres(ajouter, null);
    } catch (e) {
      erreurPres(ajouter, e);
    }
    redessiner();
  });
  enregistrer.addEventListener("click", () =>
    action(enregistrer, async () => {
      lireEntrees(true);
      await etat.modifier((doc, e) => modifierExercices(e, lignes));
      annoncer("Exercices enregistrés.");
      dessiner(contexte, "Exercices enregistrés.");
    }),
  );
  redessiner();
  return el(
    "section",
    { "aria-labelledby": "titre-exercices" },
    el("h2", { id: "titre-exercices" }, "Exercices"),
    el(
      "div",
      { class: "tableau" },
      el(
        "table",
        { id: "exercices" },
        el(
          "thead",
          {},
          el(
            "tr",
            {},
            el("th", {}, "Début"),
            el("th", {}, "Clôture"),
            el("th", {}, el("span", { class: "invisible" }, "Actions")),
          ),
        ),
        corps,
      ),
    ),
    el("div", { class: "actions" }, ajouter, enregistrer),
  );
}

function lireDateOuTexte(texte) {
  try {
    return lireDateSaisie(texte);
  } catch {
    return texte;
  }
}

function ligneCompte(contexte, numero, intitule) {
  const { etat } = contexte;
  const ligne = el("tr", { dataset: { compte: numero } });
  const afficherLigne = () => {
    const renommer = el(
      "button",
      { type: "button", class: "secondaire", "aria-label": `Renommer le compte ${numero}` },
      "Renommer",
    );
    const supprimer = el(
      "button",
      { type: "button", class: "secondaire", "aria-label": `Supprimer le compte ${numero}` },
      "Supprimer",
    );
    renommer.addEventListener("click", modifierLigne);
    supprimer.addEventListener("click", () =>
      action(supprimer, async () => {
        await etat.modifier((doc, e) => supprimerCompte(e, numero));
        annoncer(`Compte ${numero} supprimé.`);
        ligne.remove();
      }),
    );
    remplacer(
      ligne,
      el("td", {}, numero),
      el("td", {}, etat.entreprise().comptes[numero] ?? intitule),
      el("td", {}, el("div", { class: "actions-ligne" }, renommer, supprimer)),
    );
  };
  const modifierLigne = () => {
    const entree = texteSaisi(`compte-${numero}-intitule`, etat.entreprise().comptes[numero], {
      "aria-label": `Nouvel intitulé du compte ${numero}`,
    });
    const valider = el("button", { type: "submit" }, "Enregistrer");
    const annuler = el("button", { type: "button", class: "secondaire", onclick: afficherLigne }, "Annuler");
    const formulaire = el(
      "form",
      { class: "renommage", novalidate: true },
      entree,
      el("div", { class: "actions-ligne" }, valider, annuler),
    );
    formulaire.addEventListener("submit", (evenement) => {
      evenement.preventDefault();
      action(valider, async () => {
        await etat.modifier((doc, e) => renommerCompte(e, numero, entree.value));
        annoncer(`Compte ${numero} renommé.`);
        afficherLigne();
      });
    });
    remplacer(ligne, el("td", {}, numero), el("td", { colSpan: 2 }, formulaire));
    entree.focus();
  };
  afficherLigne();
  return ligne;
}

// A small form that adds one row (an account, a journal) to the company: `ajouter` changes it and
// returns what was added; the fields are then emptied and the first one takes the focus again.
function formulaireAjout(etat, { id, bouton, champs, entrees, ajouter, apres }) {
  const formulaire = el(
    "form",
    { id, novalidate: true },
    el("div", { class: "grille grille-compte" }, ...champs),
    el("div", { class: "actions" }, bouton),
  );
  formulaire.addEventListener("submit", (evenement) => {
    evenement.preventDefault();
    action(bouton, async () => {
      let ajoute;
      await etat.modifier((doc, e) => {
        ajoute = ajouter(e);
      });
      for (const entree of entrees) entree.value = "";
      apres(ajoute);
      entrees[0].focus();
    });
  });
  return formulaire;
}

function sectionPlan(contexte) {
  const { etat } = contexte;
  const numero = texteSaisi("compte-numero", "", { inputMode: "numeric", maxLength: 14, size: 10 });
  const intitule = texteSaisi("compte-intitule", "", { maxLength: 200 });
  const ajouter = el("button", { type: "submit", id: "compte-ajouter" }, "Ajouter le compte");
  const corps = el("tbody");
  const dessinerComptes = () => {
    const fragment = document.createDocumentFragment();
    for (const [n, t] of listerComptes(etat.entreprise().comptes)) fragment.append(ligneCompte(contexte, n, t));
    remplacer(corps, fragment);
  };
  const formulaire = formulaireAjout(etat, {
    id: "compte-ajout",
    bouton: ajouter,
    champs: [champ("Numéro", numero, "3 à 10 chiffres, par exemple 6068."), champ("Intitulé", intitule)],
    entrees: [numero, intitule],
    ajouter: (e) => ajouterCompte(e, numero.value, intitule.value),
    apres: (ajoute) => {
      dessinerComptes();
      annoncer(`Compte ${ajoute} ajouté.`);
      corps.querySelector(`tr[data-compte="${ajoute}"]`)?.scrollIntoView({ block: "nearest" });
    },
  });
  dessinerComptes();
  return el(
    "section",
    { "aria-labelledby": "titre-plan" },
    el("h2", { id: "titre-plan" }, "Plan comptable"),
    el("p", {}, "Un compte utilisé par une écriture, même en brouillon, ne peut pas être supprimé."),
    formulaire,
    el(
      "div",
      { class: "tableau" },
      el(
        "table",
        { id: "plan-comptable" },
        el(
          "thead",
          {},
          el(
            "tr",
            {},
            el("th", {}, "Numéro"),
            el("th", {}, "Intitulé"),
            el("th", {}, el("span", { class: "invisible" }, "Actions")),
          ),
        ),
        corps,
      ),
    ),
  );
}

function sectionJournaux(contexte, entreprise) {
  const { etat } = contexte;
  const code = texteSaisi("journal-code", "", { maxLength: 6, size: 6 });
  const titre = texteSaisi("journal-titre", "", { maxLength: 100 });
  const ajouter = el("button", { type: "submit", id: "journal-ajouter" }, "Ajouter le journal");
  const corps = el("tbody");
  const dessinerJournaux = () =>
    remplacer(
      corps,
      Object.entries(etat.entreprise().journaux).map(([c, t]) =>
        el("tr", { dataset: { journal: c } }, el("td", {}, c), el("td", {}, t)),
      ),
    );
  const formulaire = formulaireAjout(etat, {
    id: "journal-ajout",
    bouton: ajouter,
    champs: [champ("Code", code, "1 à 6 lettres ou chiffres, par exemple VE2."), champ("Intitulé", titre)],
    entrees: [code, titre],
    ajouter: (e) => ajouterJournal(e, code.value, titre.value),
    apres: (ajoute) => {
      dessinerJournaux();
      annoncer(`Journal ${ajoute} ajouté.`);
    },
  });
  dessinerJournaux();
  return el(
    "section",
    { "aria-labelledby": "titre-journaux" },
    el("h2", { id: "titre-journaux" }, "Journaux"),
    formulaire,
    el(
      "div",
      { class: "tableau" },
      el(
        "table",
        { id: "journaux" },
        el("thead", {}, el("tr", {}, el("th", {}, "Code"), el("th", {}, "Journal"))),
        corps,
      ),
    ),
  );
}

function dessiner(contexte, message = null) {
  const { conteneur, etat, parametres } = contexte;
  // A save that ends once the view has been left draws nothing over the next view.
  if (contexte.quitte) return;
  const entreprise = etat.entreprise();
  if (entreprise === null || parametres.nouveau) {
    remplacer(
      conteneur,
      el("h1", {}, entreprise === null ? "Créer votre premier dossier" : "Nouveau dossier"),
      entreprise === null
        ? el(
            "p",
            {},
            "Un dossier tient la comptabilité d’une entreprise ou d’une association. Vous pourrez en créer d’autres ensuite.",
          )
        : null,
      el("section", {}, formulaireCreation(contexte, entreprise === null)),
    );
    return;
  }
  remplacer(
    conteneur,
    el(
      "div",
      { class: "entete-vue" },
      el("h1", {}, entreprise.nom),
      el(
        "a",
        { class: "bouton secondaire pas-imprime", href: "#dossier?nouveau=1", id: "dossier-nouveau" },
        "Créer un autre dossier",
      ),
    ),
    message ? el("p", { class: "info", role: "status" }, message) : null,
    sectionIdentite(contexte, entreprise),
    sectionExercices(contexte, entreprise),
    sectionPlan(contexte),
    sectionJournaux(contexte, entreprise),
  );
}

export function afficher(conteneur, { etat, parametres, naviguer }) {
  const contexte = { conteneur, etat, parametres, naviguer, quitte: false };
  dessiner(contexte);
  return () => {
    contexte.quitte = true;
  };
}
