// The run-time text order of the system: texts order as a German user reads them in a
// dictionary, not by character code. Letters compare without regard to case first ("apfel"
// before "Birne"), umlauts sort with their base letter ("Äpfel" beside "apfel", "Öl" before
// "Ost"), and only texts that are otherwise alike fall back to case and accents.
//
// The order is the German collation of ICU through QCollator; one collator is kept a thread.
#pragma once

#include <QString>

// Negative when a goes before b, zero when they are alike, positive otherwise.
int compareRuntimeText(const QString& a, const QString& b);
