// The engine tests' speech-like material, built once more for the editor tests.
#include "tests/engine/SyntheticSpeech.cpp"
