// Keeps the library targets non-empty while subsystems are switched off.
