#pragma once

// The tuning page's retune box: the offset in cents that makes a key sound at the typed
// frequency, given the key's present offset and the frequency it sounds at with it.
// A typed frequency (or a present one) that is not above 0 keeps the present offset.
double retunedKeyOffset (double presentOffsetCents, double presentFrequency, double typedFrequency) noexcept;
