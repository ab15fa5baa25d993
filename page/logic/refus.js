// A refusal of what the user typed or asked: its message is one French sentence, shown as it is
// next to the control that failed. Anything else thrown is a fault of the program.
export class SaisieRefusee extends Error {}
