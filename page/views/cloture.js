// Year-end closing: each financial year with its state; for the first open one, the check list
// and the closing; for the last closed one whose next year is still open, the reopening with its
// reason. Closing and reopening are asked for confirmation, as neither is done lightly.

import { action, annoncer, champ, el, remplacer } from "../core/dom.js";
import { confirmer } from "../core/confirmer.js";
import { cloturerExercice, controlesCloture, estClos, rouvrirExercice } from "../logic/cloture.js";
import { exerciceSuivantDe } from "../logic/numerotation.js";
import { dateLocaleIso } from "../logic/dates.js";
import { afficherDate, formaterMontant } from "../logic/formats.js";

const periode = (x) => `du ${afficherDate(x.debut)} au ${afficherDate(x.cloture)}`;

function etatDe(x) {
  const reouvertures = (x.reouvertures ?? []).map((r) =>
    el(
      "li",
      {},
      `Rouvert le ${afficherDate(r.le)} (clôturé le ${afficherDate(r.cloturePrecedente)}) : ${r.motif}` +
        (r.ecrituresRetirees?.length ? `. Écritures de clôture reprises : ${r.ecrituresRetirees.join(", ")}.` : ""),
    ),
  );
  return [
    el("p", { class: "etat-exercice" }, estClos(x) ? `Clôturé le ${afficherDate(x.clos)}.` : "Ouvert."),
    reouvertures.length > 0 ? el("ul", { class: "reouvertures" }, reouvertures) : null,
  ];
}

function phraseResultat({ resultat, aNouveaux }) {
  const nature = resultat >= 0 ? `bénéfice de ${formaterMontant(resultat)}` : `perte de ${formaterMontant(-resultat)}`;
  return (
    `Exercice clôturé : ${nature}.` +
    (aNouveaux ? ` À-nouveaux : écriture n° ${aNouveaux.numero} du ${afficherDate(aNouveaux.date)}.` : "")
  );
}

function partieCloture(contexte, x) {
  const { etat } = contexte;
  const points = controlesCloture(etat.entreprise(), x, dateLocaleIso());
  const bloque = points.some((p) => p.bloquant && !p.ok);
  const bouton = el("button", { type: "button", id: "cloture-cloturer", disabled: bloque }, "Clôturer l’exercice");
  bouton.addEventListener("click", () =>
    action(bouton, async () => {
      const ok = await confirmer({
        titre: `Clôturer l’exercice ${periode(x)} ?`,
        texte: [
          "Le résultat sera porté au compte 120 ou 129 et les soldes du bilan repris en à-nouveaux dans l’exercice suivant.",
          "Aucune écriture ne pourra plus être validée dans cet exercice.",
        ],
        oui: "Clôturer",
      });
      if (!ok) return;
      let bilan;
      await etat.modifier((doc, e) => {
        bilan = cloturerExercice(e, x, dateLocaleIso());
      });
      annoncer(phraseResultat(bilan));
      dessiner(contexte, phraseResultat(bilan));
    }),
  );
  return [
    el("h3", {}, "Avant de clôturer"),
    el(
      "ul",
      { class: "controles-cloture", id: "cloture-controles" },
      points.map((p) =>
        el(
          "li",
          { class: p.ok ? "fait" : p.bloquant ? "bloquant" : "alerte", dataset: { controle: p.id } },
          el("span", { "aria-hidden": "true" }, p.ok ? "✓ " : p.bloquant ? "✗ " : "! "),
          p.texte,
        ),
      ),
    ),
    el("div", { class: "actions" }, bouton),
  ];
}

function partieReouverture(contexte, x) {
  const { etat } = contexte;
  const motif = el("input", { type: "text", id: "cloture-motif", autocomplete: "off", size: 40 });
  const bouton = el("button", { type: "button", class: "secondaire", id: "cloture-rouvrir" }, "Rouvrir l’exercice");
  bouton.addEventListener("click", () =>
    action(bouton, async () => {
      const ok = await confirmer({
        titre: `Rouvrir l’exercice ${periode(x)} ?`,
        texte: [
          "Les à-nouveaux de l’exercice suivant seront retirés, puis écrits à nouveau à la prochaine clôture.",
          "La réouverture et son motif restent inscrits dans le dossier.",
        ],
        oui: "Rouvrir",
        danger: true,
      });
      if (!ok) return;
      await etat.modifier((doc, e) => rouvrirExercice(e, x, dateLocaleIso(), motif.value));
      annoncer("Exercice rouvert.");
      dessiner(contexte, "Exercice rouvert.");
    }),
  );
  return [
    el("h3", {}, "Rouvrir"),
    champ("Motif de la réouverture", motif, "Il reste inscrit dans le dossier."),
    el("div", { class: "actions" }, bouton),
  ];
}

function dessiner(contexte, message = null) {
  const { conteneur, etat } = contexte;
  if (contexte.quitte) return;
  const entreprise = etat.entreprise();
  const exercices = [...entreprise.exercices].sort((a, b) => (a.debut < b.debut ? -1 : 1));
  const aCloturer = exercices.find((x) => !estClos(x));
  const aRouvrir = exercices.findLast((x) => estClos(x) && !estClos(exerciceSuivantDe(entreprise, x)));
  remplacer(
    conteneur,
    el("h1", {}, "Clôture des exercices"),
    message ? el("p", { class: "info", role: "status", id: "cloture-message" }, message) : null,
    exercices
      .slice()
      .reverse()
      .map((x) =>
        el(
          "section",
          { class: "exercice", dataset: { debut: x.debut }, "aria-label": `Exercice ${periode(x)}` },
          el("h2", {}, `Exercice ${periode(x)}`),
          etatDe(x),
          x === aCloturer ? partieCloture(contexte, x) : null,
          x === aRouvrir ? partieReouverture(contexte, x) : null,
        ),
      ),
  );
}

export function afficher(conteneur, { etat, parametres, naviguer }) {
  const contexte = { conteneur, etat, parametres, naviguer, quitte: false };
  dessiner(contexte);
  return () => {
    contexte.quitte = true;
  };
}
