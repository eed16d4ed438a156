#pragma once
#include <juce_core/juce_core.h>
#include <string>
#include "model/TextDigest.h"

class SoundEngine;
struct Song;
struct Tuning;

// Project (".sorvelin") and instrument (".instrument") files: one JSON format holding the
// tuning, the song, the master, send and group buses with their effects and plugins, and
// every layer in use with its sound and its track. The extension is never looked at.
//
// A layer's place in the file is its place in the play order, and reading puts the k-th
// layer into slot k. So that MIDI links and compressor sidechains keep naming the same
// layers after a file is reopened, the writer numbers the slots they name the way the
// reader will place them: a layer's slot as its position in the play order, the free slots
// after those, in slot order.

// The whole file text; equal state gives equal text. Changes nothing. Message thread.
juce::String songFileToJson (const SoundEngine& engine, const Tuning& tuning, const Song& song);

// The same text in UTF-8, as the file holds it, without the framework's string around it.
std::string songFileUtf8 (const SoundEngine& engine, const Tuning& tuning, const Song& song);

// The digest of that text, for telling whether the project changed: the text is built once
// and let go, never kept. Message thread.
TextDigest songFileDigest (const SoundEngine& engine, const Tuning& tuning, const Song& song);

// Writes the text of songFileToJson with CR LF line ends through a hidden temporary file
// that replaces the target only after the whole text was written; true when the file now
// holds it (and `written`, when given, the digest of what it holds), false (and the
// previous file kept) otherwise. Message thread.
bool saveProjectText (const juce::File& file, const SoundEngine& engine, const Tuning& tuning, const Song& song,
                      TextDigest* written = nullptr);

// Reads a file into the engine, the tuning and the song. Refuses with "not an instrument
// file", "made by a newer version", "no layers in the file" or, for a project that does not
// fit (more than the memory can take now, or a text as the program writes it beyond what it
// reads, say millions of notes written short), "too large to open" in `error`, changing
// nothing; otherwise true with `error` left as it was. Plugin problems do not refuse the
// file: they are listed in missingPlugins(). The caller publishes the song afterwards.
// Message thread.
bool loadSongFile (const juce::File& file, SoundEngine& engine, Tuning& tuning, Song& song, juce::String& error);

// The plugin problems of the last accepted load, one text per plugin slot that did not open.
// Process-wide; message thread.
juce::StringArray& missingPlugins();
