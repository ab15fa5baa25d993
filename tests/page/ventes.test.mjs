import { test } from "node:test";
import assert from "node:assert/strict";
import { activiteDeLigne, decrireVente } from "../../page/logic/ventes.js";

test("the kind of a sale's line: its own, its entry's, its account's, then the company's", () => {
  const cas = [
    [{ compte: "706", activite: "marchandises" }, { activite: "liberal" }, {}, "marchandises"],
    [{ compte: "706" }, { activite: "liberal" }, {}, "liberal"],
    [{ compte: "707" }, {}, { activite: "liberal" }, "marchandises"],
    [{ compte: "7011" }, {}, {}, "marchandises"],
    [{ compte: "706" }, {}, { activite: "liberal" }, "liberal"],
    [{ compte: "706" }, {}, { activite: "marchandises" }, "services"],
    [{ compte: "708" }, {}, { activite: "marchandises" }, "marchandises"],
    [{ compte: "708" }, {}, {}, "services"],
    [{ compte: "706", activite: "peche" }, {}, {}, "services"],
  ];
  for (const [ligne, ecriture, entreprise, attendue] of cas) {
    assert.equal(activiteDeLigne(ligne, ecriture, entreprise), attendue, JSON.stringify([ligne, ecriture, entreprise]));
  }
});

test("a sale's bases per rate: the line's own, the products of a single rate, else the VAT over its rate", () => {
  const vente = (lignesTVA) =>
    decrireVente({ lignes: [{ compte: "411", debit: 1 }, { compte: "706", credit: 100000 }, ...lignesTVA] }, {});
  const cas = [
    [[{ compte: "44571", credit: 20000 }], [{ taux: 2000, base: 100000, tva: 20000 }]],
    [[{ compte: "44571", credit: 2000, taux: 1000, base: 20000 }], [{ taux: 1000, base: 20000, tva: 2000 }]],
    [
      [
        { compte: "44571", credit: 16000, libelle: "Vente — TVA 20 %" },
        { compte: "44571", credit: 1100, libelle: "Vente — TVA 5,5 %" },
      ],
      [
        { taux: 2000, base: 80000, tva: 16000 },
        { taux: 550, base: 20000, tva: 1100 },
      ],
    ],
    [[{ compte: "44571", credit: 1234 }], [{ taux: null, base: 100000, tva: 1234 }]],
  ];
  for (const [lignesTVA, attendu] of cas) assert.deepEqual(vente(lignesTVA).parTaux, attendu);
});
