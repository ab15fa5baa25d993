// ---- Copied by the end-to-end tests beside the page, as "essai-outils.js". ----
// What the scenario scripts share to drive the page as a user would: waiting, finding controls,
// typing, going to a view, answering a confirmation, and telling the test where the page is.

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The condition's first truthy value (it may be asynchronous); fails after the delay.
export async function attendre(condition, quoi, delai = 60000) {
  const fin = performance.now() + delai;
  for (;;) {
    const v = await condition();
    if (v) return v;
    if (performance.now() > fin) throw new Error(`attente dépassée : ${quoi}`);
    await pause(50);
  }
}

export const $ = (id) => document.getElementById(id);
export const texteDe = (id) => $(id)?.textContent ?? "";
export const bouton = (texte, dans = document) =>
  [...dans.querySelectorAll("button")].find((b) => b.textContent.trim() === texte && !b.disabled);

export function saisir(champ, valeur) {
  champ.focus();
  champ.value = valeur;
  champ.dispatchEvent(new Event("input", { bubbles: true }));
  champ.dispatchEvent(new Event("change", { bubbles: true }));
}

export async function aller(adresse, vue) {
  location.hash = adresse;
  await attendre(() => $("vue").dataset.vue === vue, `la vue ${vue}`);
  await pause(300);
}

export async function confirmer(oui) {
  const dialogue = await attendre(() => document.querySelector("dialog[open]"), "la confirmation");
  bouton(oui, dialogue).click();
}

// The step function of a scenario: it records the step in `resultats.etapes`, opens
// "essai/etape-<name>.txt", which the test sees, and with `suite` waits until the test writes
// "essai/suite-<name>.txt".
export function etapes(resultats) {
  return async (nom, { suite = false } = {}) => {
    resultats.etapes.push(nom);
    await fetch(`essai/etape-${nom}.txt`).catch(() => {});
    if (!suite) return;
    const fin = performance.now() + 120000;
    while (performance.now() < fin) {
      const r = await fetch(`essai/suite-${nom}.txt`).catch(() => null);
      if (r?.ok) return;
      await pause(100);
    }
    throw new Error(`le test n’a pas donné la suite après ${nom}`);
  };
}
