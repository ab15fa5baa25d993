import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { lireVerification, phraseInstallation } from "../../app/ressources/app/logique/miseajour.js";

describe("the reply of the update check", () => {
  test("up to date: only the installed version", () => {
    assert.deepEqual(lireVerification({ aJour: true, installee: "1.3.0" }), { aJour: true, installee: "1.3.0", offre: null });
  });

  test("an offered version with its date, notes and size in French", () => {
    const reponse = { aJour: false, installee: "1.3.0", version: "1.4.0", date: "2024-05-31", notes: " Corrections.\n", taille: 13 * 1024 * 1024 + 420000 };
    assert.deepEqual(lireVerification(reponse), {
      aJour: false,
      installee: "1.3.0",
      offre: { version: "1.4.0", date: "31/05/2024", notes: "Corrections.", taille: "13,4\u00A0Mo" },
    });
  });

  test("an impossible date is shown as it came rather than hidden", () => {
    assert.equal(lireVerification({ aJour: false, installee: "1.0.0", version: "1.1.0", date: "2024-02-30", notes: "", taille: 1 }).offre.date, "2024-02-30");
  });
});

describe("the sentence after an installation", () => {
  test("names the new and the former version and announces the restart", () => {
    assert.equal(phraseInstallation({ ok: true, version: "1.4.0", ancienne: "1.3.0" }),
      "La version 1.4.0 est installée (vous aviez la version 1.3.0). Tessane redémarre tout seul dans un instant.");
  });
  test("a message given by the native side is shown as it is", () => {
    assert.equal(phraseInstallation({ ok: true, message: "Installé." }), "Installé.");
  });
});
