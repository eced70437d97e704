// Nothing of its own: the target built from this file compiles the shared
// precompiled header (see VantoraTargets.cmake).
