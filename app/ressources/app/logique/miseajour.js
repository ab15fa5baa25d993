// The replies of the update check and of the installation, put into words for the page.

import { formaterDateFrancaise } from "./dates.js";
import { formaterMo } from "./fichiers.js";

// The reply of the check ({ aJour, installee, version?, date?, notes?, taille? }) →
// { aJour, installee, offre: null | { version, date, notes, taille } } with the date and the size
// written in French.
export function lireVerification(reponse) {
  const installee = typeof reponse?.installee === "string" ? reponse.installee : "";
  if (reponse?.aJour !== false) return { aJour: true, installee, offre: null };
  let date = reponse.date ?? "";
  try {
    date = formaterDateFrancaise(date);
  } catch {
    // The site checks the date's digits only; an impossible date is shown as it came.
  }
  const octets = Number(reponse.taille);
  return {
    aJour: false,
    installee,
    offre: {
      version: String(reponse.version ?? ""),
      date,
      notes: typeof reponse.notes === "string" ? reponse.notes.trim() : "",
      taille: Number.isSafeInteger(octets) && octets >= 0 ? formaterMo(octets) : "",
    },
  };
}

// The sentence shown once the installation has succeeded, just before the application restarts.
export function phraseInstallation(reponse) {
  if (typeof reponse?.message === "string" && reponse.message !== "") return reponse.message;
  const version = reponse?.version ? ` ${reponse.version}` : "";
  const ancienne = reponse?.ancienne ? ` (vous aviez la version ${reponse.ancienne})` : "";
  return `La version${version} est installée${ancienne}. Tessane redémarre tout seul dans un instant.`;
}
