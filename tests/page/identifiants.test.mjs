import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  formaterIban,
  ibanValide,
  normaliserIdentifiant,
  numeroTvaIntracom,
  sirenValide,
  siretValide,
} from "../../page/logic/identifiants.js";

describe("SIREN", () => {
  const cas = [
    ["552120222", true],
    ["552 120 222", true],
    ["552\u00A0120\u202F222", true],
    ["552.120.222", true],
    ["356000000", true],
    ["552120223", false],
    ["55212022", false],
    ["5521202222", false],
    ["55212022A", false],
    ["", false],
  ];
  for (const [texte, valide] of cas)
    test(`${JSON.stringify(texte)} is ${valide ? "valid" : "refused"}`, () => assert.equal(sirenValide(texte), valide));
});

describe("SIRET", () => {
  const cas = [
    ["55212022200013", true],
    ["552 120 222 00013", true],
    ["55212022200014", false],
    ["5521202220001", false],
    // La Poste's head office follows the ordinary key
    ["35600000000048", true],
    // its other establishments need a digit sum that is a multiple of 5 (45), the ordinary key
    // being beside the point (fails here; passes for …340, whose sum is 24)
    ["35600000049837", true],
    ["35600000012340", false],
    ["35600000012311", false],
    // the digit-sum rule belongs to La Poste alone: 30 is a multiple of 5 but the key is wrong
    ["55212022200090", false],
  ];
  for (const [texte, valide] of cas)
    test(`${JSON.stringify(texte)} is ${valide ? "valid" : "refused"}`, () => assert.equal(siretValide(texte), valide));
});

describe("intra-community VAT number", () => {
  test("is made of FR, the key and the SIREN", () => assert.equal(numeroTvaIntracom("552 120 222"), "FR27552120222"));
  test("keeps a leading zero in the key", () => assert.match(numeroTvaIntracom("356000000"), /^FR\d{2}356000000$/));
  test("does not exist for an invalid SIREN", () => assert.equal(numeroTvaIntracom("552120223"), null));
});

describe("IBAN", () => {
  const cas = [
    ["FR76 3000 6000 0112 3456 7890 189", true],
    ["fr7630006000011234567890189", true],
    ["FR14 2004 1010 0505 0001 3M02 606", true],
    ["DE89 3704 0044 0532 0130 00", true],
    ["GB82 WEST 1234 5698 7654 32", true],
    ["FR76 3000 6000 0112 3456 7890 188", false],
    ["FR76 3000 6000 0112 3456 7890 18", false],
    ["FR67 3000 6000 0112 3456 7890 1890", false],
    ["76FR 3000 6000 0112 3456 7890 189", false],
    ["FR76 3000 6000 0112 3456 7890 18!", false],
    ["", false],
  ];
  for (const [texte, valide] of cas)
    test(`${JSON.stringify(texte)} is ${valide ? "valid" : "refused"}`, () => assert.equal(ibanValide(texte), valide));
  test("is written in groups of four", () => {
    assert.equal(formaterIban("fr7630006000011234567890189"), "FR76 3000 6000 0112 3456 7890 189");
  });
});

test("normalising drops every kind of space, dots and hyphens", () => {
  assert.equal(normaliserIdentifiant(" 552\u00A0120.222-00013\u202F"), "55212022200013");
});
