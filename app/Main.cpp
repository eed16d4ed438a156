/*
 * Defines the program's entry point through JUCE's macro, which runs SorvelinApplication.
 */
#include "app/SorvelinApplication.h"

START_JUCE_APPLICATION (SorvelinApplication)
